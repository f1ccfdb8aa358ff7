/*
 * Turns menu and bar commands into actions on the reader. DispatchCommand reads the command id
 * from the low word of wParam and passes each command to the view, navigation, search, contents,
 * bookmark, export or font code. These calls share the app state in g_app: the font choice, the
 * search string, the current article and the view. StepFontSize moves the font choice one step
 * through kFontSizes and applies it again.
 */
#include "shell/app/commands.h"

#include "clipboard/article_export.h"
#include "contents/bookmarks.h"
#include "contents/contents_dialog.h"
#include "dialogs/about_box.h"
#include "dialogs/font_chooser.h"
#include "platform/window/window.h"
#include "search/find_all.h"
#include "search/go_to.h"
#include "search/search_command.h"
#include "shell/app/main_window.h"
#include "shell/services/bar.h"
#include "shell/services/command_ids.h"  // written from resources/program.rsrc
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"
#include "view/layout/paint.h"
#include "view/navigation/navigation.h"

namespace {

// A choice without a size draws at the platform's default cell height.
constexpr int32_t kUnsetFontSize = 16;

}  // namespace

bool StepFontSize(plat::PlatWindow* window, int32_t direction) {
  // A size of 0 means no size was chosen, and it counts as 16 here, so Larger from an unset choice
  // picks the first listed size above 16.
  const int32_t now = g_app.fontChoice.size ? g_app.fontChoice.size : kUnsetFontSize;
  int32_t next = 0;
  // Going up takes the first size in list order that is above now. Going down keeps the last size
  // in list order that is below it.
  for (const int32_t size : kFontSizes) {
    if (direction > 0 && size > now) {
      next = size;
      break;
    }
    if (direction < 0 && size < now) next = size;
  }
  // When no listed size lies past the current one, the choice is left as it is.
  if (next == 0) return false;
  g_app.fontChoice.size = next;
  ApplyFontChoice(window);
  return true;
}

// Returns 0 for every command it handles and 1 for any other id.
int DispatchCommand(plat::PlatWindow* window, uintptr_t wParam) {
  switch (plat::LowWord(wParam)) {
    case kCommandFileMenu:
    case kCommandGoMenu:
      OpenBarMenu(plat::LowWord(wParam));
      return 0;
    case kCommandPageForward:
      HandleViewKey(window, plat::KeyPageDown);
      return 0;
    case kCommandPageBack:
      HandleViewKey(window, plat::KeyPageUp);
      return 0;
    case kCommandLarger:
    case kCommandSmaller:
      StepFontSize(window, plat::LowWord(wParam) == kCommandLarger ? 1 : -1);
      return 0;
    case kCommandNextArticle:
      StepArticle(window, 1);
      return 0;
    case kCommandPreviousArticle:
      StepArticle(window, -1);
      return 0;
    case kCommandSearch:
      OpenSearchDialog();
      return 0;
    case kCommandSearchAgain:
      // The stored pattern is searched as it is; SearchAgain finds nothing for an empty one.
      SearchAgain(g_app.mainWindow, g_app.searchString);
      return 0;
    case kCommandGoTo:
      OpenGoToDialog();
      return 0;
    case kCommandBack:
      GoBack(window);
      return 0;
    case kCommandForward:
      GoForward(window);
      return 0;
    case kCommandFindAll:
      FindAll(g_app.mainWindow, g_app.searchString);
      return 0;
    case kCommandOpenContents:
    case kCommandChooseArticle: {
      const ContentsPlace chosen = OpenContentsDialog(g_app.instance, g_app.mainWindow, g_app.currentArticle,
                                                      TopLineChapter(g_app.view), &g_app.fontChoice);
      // A chapter above 0 means a place inside an article was chosen, so the jump goes to its
      // offset. Otherwise only an article was picked, and it is opened only when it differs from
      // the current one.
      if (chosen.chapter > 0) {
        GoToPlace(window, chosen.article, chosen.offset);
      } else if (chosen.article > 0 && chosen.article != g_app.currentArticle) {
        GoToArticle(window, chosen.article);
      }
      return 0;
    }
    case kCommandBookmark:
      // The toggle gets the current bookmark state, and then the menu check is set again from the
      // new state.
      ToggleBookmark(IsBookmarked());
      UpdateBookmarkCheck(kCheckSet);
      return 0;
    case kCommandReverse:
      // The Reverse check is flipped before the view is painted again with the new direction.
      UpdateReverseCheck(kCheckToggle);
      PaintView(g_app.view, true);
      return 0;
    case kCommandCopy:
      ExportArticle(g_app.view, CurrentTextMode(), ExportReplace);
      return 0;
    case kCommandAppend:
      ExportArticle(g_app.view, CurrentTextMode(), ExportAppend);
      return 0;
    case kCommandCheckForUpdates:
      CheckForUpdates(g_app.mainWindow);
      return 0;
    case kCommandAbout:
      RunAboutBox(window);
      return 0;
    case kCommandFont:
      if (RunFontChooser(window, &g_app.fontChoice) == 1) ApplyFontChoice(window);
      return 0;
    case kCommandExit:
      plat::DisposeWindow(window);
      return 0;
    default:
      return 1;
  }
}
