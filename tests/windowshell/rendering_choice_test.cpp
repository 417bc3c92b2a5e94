// The drawing path follows the renderer the machine reports, and QUILMARA_RENDERING wins both ways.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "windowshell/rendering_choice.h"

namespace windowshell {
namespace {

struct ChoiceCase {
  // This becomes the last part of the test's name, so GoogleTest needs it to be unique and made of
  // letters, digits and underscores only.
  const char* name;
  // No value means that no graphics interface answered, which is distinct from an answer with a
  // blank name; both lead to software drawing.
  std::optional<std::string> renderer;
  // Empty means that no override is set.
  std::string override;
  DrawingPath expected;
  // GoogleTest finds this function by argument-dependent lookup and prints the case name; without
  // it a failure would show the raw bytes of the struct.
  friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, FollowsTheRendererUnlessOverridden) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(chooseDrawingPath(c.renderer, c.override), c.expected);
}

constexpr auto kSoftware = DrawingPath::Software;
constexpr auto kHardware = DrawingPath::Hardware;

// Some names share words across the two outcomes, so a single word cannot decide. "LLVM 15.0.6"
// occurs for llvmpipe and for an AMD card, and "direct rendering" occurs both in the answer that
// reports no GPU device and in "direct rendering on i915". The override is trimmed and compared
// without case, so " Hardware\n" counts, while an unknown word such as "gpu" or "fast" leaves the
// decision to the renderer.
INSTANTIATE_TEST_SUITE_P(
    Renderers, Choice,
    ::testing::Values(
        ChoiceCase{"MesaLlvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", "", kSoftware},
        ChoiceCase{"MesaSoftpipe", "softpipe", "", kSoftware},
        ChoiceCase{"SwiftShader", "Google SwiftShader", "", kSoftware},
        ChoiceCase{"WindowsBasicRender", "Microsoft Basic Render Driver", "", kSoftware},
        ChoiceCase{"WindowsGdiGeneric", "GDI Generic", "", kSoftware},
        ChoiceCase{"MesaForcedBySwitch", "software rasterizer (LIBGL_ALWAYS_SOFTWARE)", "",
                   kSoftware},
        ChoiceCase{"X11WithoutDirectRendering",
                   "llvmpipe: no GPU device for direct rendering from the X server", "", kSoftware},
        ChoiceCase{"NoGpuInterfaceAnswered", std::nullopt, "", kSoftware},
        ChoiceCase{"EmptyName", "  ", "", kSoftware},
        ChoiceCase{"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", kHardware},
        ChoiceCase{"Amd", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", "", kHardware},
        ChoiceCase{"Nvidia", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "", kHardware},
        ChoiceCase{"X11DirectRendering", "direct rendering on i915", "", kHardware},
        ChoiceCase{"X11VendorGlx", "NVIDIA GLX (nvidia)", "", kHardware},
        ChoiceCase{"WindowsAdapter", "Intel(R) Iris(R) Xe Graphics", "", kHardware},
        ChoiceCase{"SoftwareOverridesAGpu", "NVIDIA GeForce RTX 3060/PCIe/SSE2", "software",
                   kSoftware},
        ChoiceCase{"HardwareOverridesARasterizer", "llvmpipe (LLVM 15.0.6, 256 bits)", "hardware",
                   kHardware},
        ChoiceCase{"HardwareOverridesNoAnswer", std::nullopt, "hardware", kHardware},
        ChoiceCase{"OverrideInAnyCaseAndSpacing", "llvmpipe", " Hardware\n", kHardware},
        ChoiceCase{"UnknownOverrideIsIgnored", "llvmpipe", "gpu", kSoftware},
        ChoiceCase{"UnknownOverrideLeavesAGpu", "Mesa Intel(R) UHD Graphics 620", "fast",
                   kHardware}),
    [](const ::testing::TestParamInfo<ChoiceCase>& tested) { return tested.param.name; });

// These checks run as the plain suite Choice, apart from the table above, which is registered as
// Renderers/Choice. They ask only whether a word counts as an override: "soft" shows that a prefix
// is not enough, and the empty text counts as no override.
TEST(Choice, OnlyTheTwoWordsOverride) {
  EXPECT_TRUE(overridesDrawingPath("software"));
  EXPECT_TRUE(overridesDrawingPath("HARDWARE"));
  EXPECT_FALSE(overridesDrawingPath(""));
  EXPECT_FALSE(overridesDrawingPath("gpu"));
  EXPECT_FALSE(overridesDrawingPath("soft"));
}

}  // namespace
}  // namespace windowshell
