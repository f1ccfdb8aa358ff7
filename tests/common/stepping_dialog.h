// Driving a modal dialog from a test: the test's procedure wraps the
// dialog's own and runs one step per MsgUser, each step queued behind the
// input the one before it queued. Steps are counted, so a test can check
// that every one ran and none was skipped by the dialog ending early.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"

namespace stepping {

using Step = std::function<void(plat::Window)>;

// What the dialog returns when the steps ran out before it ended itself;
// neither OK nor Cancel, so a test can tell the two apart.
constexpr intptr_t kStepsDone = 99;

inline std::vector<Step>& Steps() {
  static std::vector<Step> steps;
  return steps;
}
inline std::size_t& StepsRun() {
  static std::size_t run = 0;
  return run;
}

// A headless screen with a white popup covering it, to own the dialog;
// null when either could not be made.
inline plat::Window StartScreenWithOwner(int32_t width, int32_t height, const char16_t* className,
                                         plat::WindowProc proc) {
  plat::PlatformOptions o;
  o.headless = true;
  o.screenWidth = width;
  o.screenHeight = height;
  if (!plat::StartScreen(o).ok) return nullptr;
  plat::WindowClassDescription c{};
  c.name = className;
  c.proc = proc;
  c.background = plat::GetStockBrush(plat::StockWhiteBrush);
  plat::AddWindowClass(&c);
  plat::WindowDescription d{};
  d.className = className;
  d.title = u"Owner";
  d.style = plat::WinStylePopup | plat::WinStyleVisible;
  d.width = width;
  d.height = height;
  return plat::OpenWindow(&d);
}

inline void Begin(std::vector<Step> steps) {
  Steps() = std::move(steps);
  StepsRun() = 0;
}

// Runs step `index`, then queues the next; the dialog ends after the last.
inline void RunStep(plat::Window w, uintptr_t index) {
  if (index >= Steps().size()) {
    plat::EndDialog(w, kStepsDone);
    return;
  }
  Steps()[index](w);
  ++StepsRun();
  if (!::testing::Test::HasFatalFailure()) plat::PostToWindow(w, plat::MsgUser, index + 1, 0);
}

// Call from the test's procedure after the dialog's own has seen the message.
inline void AfterDialogProc(plat::Window w, uint32_t message, uintptr_t wParam) {
  if (message == plat::MsgInitDialog) plat::PostToWindow(w, plat::MsgUser, 0, 0);
  if (message == plat::MsgUser) RunStep(w, wParam);
}

// A step that lets the paints through: they wait for an empty queue, which
// the steps never leave. A picture taken in the next step shows the dialog.
inline void LetPaintsThrough(plat::Window) {
  plat::Message m;
  while (plat::PollMessage(&m, nullptr, 0, 0, true)) plat::DeliverMessage(&m);
}

}  // namespace stepping
