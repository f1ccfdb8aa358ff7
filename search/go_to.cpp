/*
 * Runs the Go To dialog. The reader types a chapter or chapter:verse into a box whose typing
 * direction follows the first unit typed. Enter reads the text with ReadGoToBox, finds the place
 * with ResolvePlaceReference and moves the main window there. When either step fails, a message
 * goes into the heading item and the box's text is selected for retyping, so the dialog stays
 * open. The box's font and direction live in one shared state set at init, and the font and text
 * input are released at destroy.
 */
#include "search/go_to.h"

#include <algorithm>
#include <string>

#include "content/text_resource.h"
#include "content/verse_places.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "search/search_command.h"
#include "shell/state/app_globals.h"
#include "view/navigation/navigation.h"

const char16_t kGoToHeading[] = u"Go To";
const char16_t kGoToUnreadable[] = u"A chapter, or chapter:verse";
const char16_t kGoToNoSuchPlace[] = u"No such chapter or verse";

namespace {

// The box holds at most this many units; OnOk reads one more for the terminator.
constexpr int32_t kBoxLimit = 40;
// How many codes from the face's base ReadGoToBox moves onto the Unicode base.
constexpr int32_t kHebrewLetters = 27;

struct GoToState {
  plat::Font* font;  // the box's, owned
  bool leftward;     // the box types right to left (Hebrew first)
};
GoToState g_goTo;

bool IsLatinOrDigit(char16_t u) {
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The first unit typed into an empty box sets its direction: a Hebrew
// letter types right to left, as the search box does, a Latin letter or a
// digit left to right, so that "Amos 3:5" reads as typed.
char16_t GoToFilter(char16_t unit, void* context) {
  auto* dialog = static_cast<plat::PlatWindow*>(context);
  char16_t text[2] = {};
  // Only a unit typed into an empty box sets the direction.
  if (plat::ItemText(dialog, kSearchEditId, text, 2) == 0) {
    // Any unit that is not a Latin letter or digit, punctuation included, types right to left;
    // typing 3 first makes the box type left to right.
    const bool leftward = !IsLatinOrDigit(unit);
    // The edit control is told only when the direction changes.
    if (leftward != g_goTo.leftward) {
      g_goTo.leftward = leftward;
      plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetTypingLeftward, leftward ? 1 : 0, 0);
    }
  }
  // The unit itself passes through unchanged.
  return unit;
}

// Shows text in the heading, selects the whole box and focuses it, so typing again replaces the
// entry that failed.
void Tell(plat::PlatWindow* dialog, const char16_t* text) {
  plat::SetItemText(dialog, kGoToHeadingId, text);
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetSelection, 0, -1);
  plat::SetFocusWindow(plat::DialogItem(dialog, kSearchEditId));
}

void OnInitDialog(plat::PlatWindow* dialog) {
  g_goTo = GoToState{};
  g_goTo.font = UseReaderFontInBox(dialog);
  // Starts right to left, matching the message sent below, so the filter's comparison holds before
  // the first unit.
  g_goTo.leftward = true;
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetLimit, kBoxLimit, 0);
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetTypingLeftward, 1, 0);
  const plat::EditFilter filter{GoToFilter, dialog};
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditSetFilter, 0, reinterpret_cast<intptr_t>(&filter));
  // Text input stays on until MsgDestroy turns it off.
  plat::SetTextInput(true);
}

void OnOk(plat::PlatWindow* dialog) {
  char16_t text[kBoxLimit + 1] = {};
  const int32_t length = plat::ItemText(dialog, kSearchEditId, text, kBoxLimit + 1);
  PlaceReference ref{};
  // The box's direction says whether its text is in display order; the current text mode gives the
  // face's base for the second reading.
  if (!ReadGoToBox(text, length, g_goTo.leftward, CurrentTextMode().asciiBase, &ref)) {
    Tell(dialog, kGoToUnreadable);
    return;
  }
  uint16_t article = 0, offset = 0;
  // A reference naming no article resolves in the current one.
  if (!ResolvePlaceReference(ref, g_app.currentArticle, &article, &offset)) {
    Tell(dialog, kGoToNoSuchPlace);
    return;
  }
  // The dialog ends before the main window moves to the place.
  plat::EndDialog(dialog, plat::CommandOk);
  GoToPlace(g_app.mainWindow, article, offset);
}

}  // namespace

// Loads the article only to search it and releases it before returning; the offset is the found
// record's reading start, cut to 16 bits. An article outside 1..kArticleCount gives false, as does
// 0 with the current article out of range.
bool ResolvePlaceReference(const PlaceReference& ref, uint16_t currentArticle, uint16_t* article,
                           uint16_t* offset) {
  const int32_t n = ref.article ? ref.article : currentArticle;
  if (n < 1 || n > kArticleCount) return false;
  TextBuffer text = LoadTextResource(n, nullptr);
  if (!text.bytes) return false;
  ParagraphRecord record{};
  const uint32_t size = text.length + 2;
  // A verse above 0 finds that verse; verse 0 finds the chapter's heading.
  const bool found = ref.verse > 0 ? FindVerse(text.bytes, size, ref.chapter, ref.verse, &record)
                                   : FindChapterHeading(text.bytes, size, ref.chapter, &record);
  ReleaseText(&text);
  if (!found) return false;
  *article = static_cast<uint16_t>(n);
  *offset = static_cast<uint16_t>(RecordReadingStart(record));
  return true;
}

// Copies the units, reversed into reading order when the box types leftward, and parses them. If
// that fails and the face's base is not the Unicode one, each unit in the kHebrewLetters codes
// from asciiBase moves to the same place after kAsciiBaseUnicode, so asciiBase + 3 becomes
// kAsciiBaseUnicode + 3, and the parse runs again. A negative length reads as empty, and a failed
// allocation gives false.
bool ReadGoToBox(const char16_t* text, int32_t length, bool leftward, int32_t asciiBase, PlaceReference* out) {
  std::u16string reading;
  try {
    reading.assign(text, static_cast<std::size_t>(std::max(length, 0)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (leftward) std::reverse(reading.begin(), reading.end());
  if (ParsePlaceReference(reading.data(), static_cast<int32_t>(reading.size()), out)) return true;
  if (asciiBase == kAsciiBaseUnicode) return false;
  for (char16_t& u : reading)
    if (u >= asciiBase && u < asciiBase + kHebrewLetters) u = static_cast<char16_t>(kAsciiBaseUnicode + (u - asciiBase));
  return ParsePlaceReference(reading.data(), static_cast<int32_t>(reading.size()), out);
}

void OpenGoToDialog() { plat::RunDialogResource(kGoToDialogId, g_app.mainWindow, GoToDialogProc, 0); }

// Returns 1 for messages it handles and 0 otherwise; a stylus press goes to KeyboardHitTest with
// unsigned coordinates, and its answer is returned.
intptr_t GoToDialogProc(plat::PlatWindow* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case plat::MsgInitDialog:
      OnInitDialog(dialog);
      return 1;
    case plat::MsgCommand:
      if (plat::LowWord(wParam) == plat::CommandOk) {
        OnOk(dialog);
        return 1;
      }
      if (plat::LowWord(wParam) == plat::CommandCancel) {
        plat::EndDialog(dialog, plat::CommandCancel);
        return 1;
      }
      return 0;
    case plat::MsgDestroy:
      // Undoes OnInitDialog: text input off and the box's font deleted.
      plat::SetTextInput(false);
      plat::DeleteFont(g_goTo.font);
      g_goTo.font = nullptr;
      return 1;
    case plat::MsgStylusDown:
      return KeyboardHitTest(dialog, plat::LowWord(static_cast<uintptr_t>(lParam)),
                             plat::HighWord(static_cast<uintptr_t>(lParam)));
    default:
      return 0;
  }
}
