// Closing the program while the user is in the middle of something: the edit still open is
// confirmed and the delete still fading is finished before the pages go, so that the next start
// shows the list as the user last saw it.
#include <QCoreApplication>
#include <QTimer>
#include <string>
#include <thread>

#include "control_fixture.h"

namespace control_test {
namespace {

using namespace std::chrono_literals;

const char* const kThree =
    R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":false},)"
    R"({"id":"c","text":"Trois","active":true}])";

// Row 1 deleted and fading (150 ms), then row 0 being edited with a text typed, not confirmed.
constexpr const char* kLeftOpen = R"js(
  click(row(1).querySelector('.act.del'));
  click($('#confirm-ok'));
  await null;
  click(row(0).querySelector('.act.edit'));
  type($('.msg-edit'), '  Un, en cours  ');
  return [row(1).classList.contains('leaving'), row(0).classList.contains('editing'),
          stored()];
)js";

const char* const kAsLeft =
    R"([{"id":"a","text":"Un, en cours","active":true},{"id":"c","text":"Trois","active":true}])";

class ControlClosingTest : public ControlTest {
 protected:
  void SetUp() override { load(kThree); }

  static void leaveOpen() {
    const json state = page(kLeftOpen);
    ASSERT_EQ(state[0], true) << "the delete is not fading";
    ASSERT_EQ(state[1], true) << "the row is not being edited";
    ASSERT_EQ(state[2], kThree) << "something was stored already";
  }

  static void expectAsLeft() {
    EXPECT_EQ(page("return stored();"), kAsLeft);
    const json shown = page("return view();");
    EXPECT_EQ(shown["texts"], json({"Un, en cours", "Trois"}));
    EXPECT_EQ(shown["counts"], json({"2", "2"}));
  }
};

TEST_F(ControlClosingTest, TheProgramEndingKeepsAnOpenEditAndAFadingDelete) {
  leaveOpen();
  restart();
  expectAsLeft();
}

// An update that started its installer asks, from its worker thread, for the program's loop to
// end; the pages then close as on every other way out.
TEST_F(ControlClosingTest, AnUpdatesExitKeepsAnOpenEditAndAFadingDelete) {
  leaveOpen();
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  deadline.start(20s);
  std::thread worker([&] { shell().windowShell().launchThenQuit([] {}); });
  const int code = QCoreApplication::exec();  // the program's loop, as in main()
  worker.join();
  deadline.stop();
  ASSERT_EQ(code, 0) << "the exit request never reached the loop";
  restart();
  expectAsLeft();
}

}  // namespace
}  // namespace control_test
