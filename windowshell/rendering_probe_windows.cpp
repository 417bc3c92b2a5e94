// The adapter that DXGI lists first is the one that drives the primary monitor; Windows without
// a GPU driver lists its software adapter there, the "Microsoft Basic Render Driver".
#include <dxgi.h>
#include <windows.h>

#include <string>

#include "platform/wide.h"
#include "windowshell/rendering_probe.h"

namespace windowshell {

std::optional<std::string> displayRenderer() {
  IDXGIFactory1* factory = nullptr;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
    return std::nullopt;
  }
  IDXGIAdapter1* adapter = nullptr;
  std::optional<std::string> renderer;
  if (SUCCEEDED(factory->EnumAdapters1(0, &adapter))) {
    DXGI_ADAPTER_DESC1 description{};
    if (SUCCEEDED(adapter->GetDesc1(&description))) {
      renderer = platform::fromWide(description.Description);
      if (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) *renderer += " (software rasterizer)";
    }
    adapter->Release();
  }
  factory->Release();
  return renderer;
}

}  // namespace windowshell
