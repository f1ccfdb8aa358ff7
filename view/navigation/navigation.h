// The article view in the main window: opening it in the client area,
// following the window's size and paint messages, moving it by lines and
// pages (keys, scroll bar, taps) and moving between the twelve articles.
#pragma once

#include <cstdint>

#include "shell/state/place_history.h"
#include "view/fonts/article_view.h"

namespace plat {
struct PlatWindow;
struct DeviceContext;
}  // namespace plat

constexpr uint32_t kPaintAll = 0x1FF;
constexpr uint32_t kPaintView = 0x001;
constexpr uint32_t kPaintErase = 0x100;

// What the shell does when the view comes to show another article or a
// match (its Bookmark check follows the article); set by the shell at
// start-up. Without it nothing is told.
struct NavigationHook {
  void (*articleShown)();
};
void SetNavigationHook(const NavigationHook& hook);
// Tells the shell through the hook that the view shows another article or
// a match.
void TellArticleShown();

// What ScrollView did, when it did not repaint; after a repaint it gives
// PaintView's result.
enum ScrollResult : int {
  ScrollNoView = -1,
  ScrollUnchanged = 1,  // refused, or already there
  ScrollMoved = 3,      // topLine changed, nothing painted
};
int ScrollView(ArticleView* view, int32_t delta, bool repaint, bool clamp);
void UpdateScrollBar(plat::PlatWindow* window);
// True when the tap paged the view; false when it was outside the tap
// area or tap paging is off.
bool TapToPage(plat::PlatWindow* window, ArticleView* view, int32_t x, int32_t y, bool repaint);
// 0; 1 when the view could not be created; the message box's answer when
// the article could not be loaded.
intptr_t OpenArticleView(plat::PlatWindow* window);
void ResizeArticleView(plat::PlatWindow* window, int32_t width, int32_t height);
void PaintArticleWindow(plat::PlatWindow* window, plat::DeviceContext* dc, uint32_t flags);
void RepaintArticleView(plat::PlatWindow* window, uint32_t flags);
void SelectArticle(uint16_t n);
// Shows article n where the reader last left it (its start the first
// time); a jump. 0, or 1 when the article could not be loaded.
int GoToArticle(plat::PlatWindow* window, uint16_t n);
// Shows article n (loaded only when it is not the one on screen) with the
// line holding text offset `offset` on top, as far as the last page allows;
// a jump. 0, or 1 when the article could not be loaded.
int GoToPlace(plat::PlatWindow* window, uint16_t n, uint16_t offset);

// The book on screen and the text offset of its top line.
ReadingPlace CurrentPlace();
// Before a jump from `from` (a search hit, Find All, the contents, Go To,
// another book): Back will return there, and the book keeps it as the
// place it was left at.
void NoteJumpFrom(ReadingPlace from);
// Back to the place before the last jump, and forward again; false (and
// nothing shown) when there is none.
bool GoBack(plat::PlatWindow* window);
bool GoForward(plat::PlatWindow* window);
void StepArticle(plat::PlatWindow* window, int32_t delta);
// The article `delta` (+1 or -1) from n: after 12 comes 1, before 1 comes 12.
uint16_t NeighbourArticle(uint16_t n, int32_t delta);

// The main window's key-down and vertical-scroll handling: true when the
// key is one of the view's (Page Up/Down, End, Home, arrows).
bool HandleViewKey(plat::PlatWindow* window, uint32_t key);
void HandleViewScrollBar(plat::PlatWindow* window, uintptr_t wParam, intptr_t lParam);
