// The "Choose Section" dialog: the contents list over the whole screen. A
// tap on a title ends it with that article, a tap on a chapter with the
// place of its heading; a tap on a section heading, or on a book's icon or
// indent, opens or closes it; keys, the scroll bar and the wheel move the
// list by rows.
#pragma once

#include <cstdint>

#include "contents/contents_list.h"
#include "view/fonts/article_view.h"
#include "platform/window/window.h"

namespace plat {
struct PlatModule;
}

constexpr uint16_t kContentsDialogId = 118;
constexpr uint16_t kContentsInitialRows = 100;
// The shell's sizing of a dialog that fills the screen.
constexpr uint32_t kContentsDialogShellFlags = 30;

// Where the contents lead: an article and, for a chapter, its number and
// the text offset of its heading's first character, which GoToPlace puts on
// the top line.
struct ContentsPlace {
  uint16_t article;  // 0 for none
  uint16_t chapter;  // 0 for the book alone
  uint16_t offset;   // 0 for the book alone
};

struct ContentsDialogState {
  ContentsPlace result;
  uint16_t currentArticle;
  uint16_t currentChapter;  // the chapter on the view's top line, 0 for none
  bool selectionMoved;      // by a key since the dialog opened
  plat::PlatWindow* window;
  plat::DeviceContext* dc;
  plat::Rect clientRect;  // without room for the scroll bar
  ContentsList* list;     // owned
  const FontChoice* fontChoice;
  bool textInputBefore;   // the platform's text input, given back at close
};

// The chosen place; when closed with OK (or Enter) before a key moved the
// selection, the current article alone, so the reader stays where it is;
// none (article 0) when cancelled.
ContentsPlace OpenContentsDialog(plat::PlatModule* instance, plat::PlatWindow* owner,
                                 uint16_t currentArticle, uint16_t currentChapter,
                                 const FontChoice* fontChoice);
// Chapter `chapter` of article `article` as a place: its heading found in
// the article's text; the article alone when the heading is not there.
ContentsPlace ChapterPlace(uint16_t article, uint16_t chapter);
// The chapter the view's top line is in; 0 above the first chapter heading
// or without a text.
uint16_t TopLineChapter(const ArticleView* view);
intptr_t ContentsDialogProc(plat::PlatWindow* window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam);
void BuildContentsList();
void UpdateContentsScrollBar();

// The open dialog's state, for tests and benchmarks.
ContentsDialogState* ContentsDialog();
