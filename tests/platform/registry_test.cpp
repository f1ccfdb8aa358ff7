/*
 * Tests for the registry emulation, which keeps values as a text export file with REGEDIT4 or
 * version 5 headers, both in-process and as another process would see it. The Registry fixture
 * gives each test its own private folder and points TOVANEL_REGISTRY at a file there; Set and Get
 * wrap the key calls (create or open, set or query, close) the way a caller of the API uses them.
 * The RegistryText tests drive the text layer directly, in the order parse, find or set, format.
 * The other tests cover concurrent writers through fork, an interrupted replace through the
 * before-replace hook, setting aside unreadable files, temporary files and links, path resolution,
 * and rereading a changed file.
 */
#include "platform/desktop/registry.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The key most fixture tests use; other tests spell it in other letter cases to show that lookups
// ignore case.
const char16_t kProgramKey[] = u"Software\\Corvanta\\Tovanel (Vowels)";

class Registry : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests and concurrent runs never
  // share a file; remove_all first clears anything left by an earlier run with the same id.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tovanel-reg-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The file's folder must be the user's own, whatever the umask.
    fs::permissions(dir_, fs::perms::owner_all);
    file_ = (dir_ / "registry.reg").string();
    // The last argument 1 overwrites any existing value, so the registry code reads this test file
    // instead of the user's configuration.
    setenv("TOVANEL_REGISTRY", file_.c_str(), 1);
  }
  // Resets the hook and the variable so no later test inherits them, then deletes the folder with
  // every file the test produced.
  void TearDown() override {
    plat::SetRegistryBeforeReplaceHook(nullptr);
    unsetenv("TOVANEL_REGISTRY");
    fs::remove_all(dir_);
  }

  // Binary mode keeps carriage returns, so the comparisons see the exact bytes; a missing file
  // gives an empty string because the stream fails at once.
  std::string FileText() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Truncates and rewrites the file directly, as another program editing it would.
  void WriteFileText(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

  // Returns the first code that is not RegOk; once the key was created it is closed even when the
  // write fails, so no handle leaks between calls.
  static int32_t Set(const char16_t* key, const char16_t* name, uint32_t type,
                     std::vector<uint8_t> data) {
    plat::RegKey* k = nullptr;
    int32_t r = plat::RegCreateKey(plat::RegRootCurrentUser, key, plat::RegAccessAll, &k);
    if (r != plat::RegOk) return r;
    r = plat::RegSetValue(k, name, type, data.data(), static_cast<uint32_t>(data.size()));
    plat::RegCloseKey(k);
    return r;
  }
  // Uses the two-call size query: the first call, with a null buffer, only reports the size (4 for
  // a number), the buffer is sized to it, and the second call fills it. On any failure *data is
  // left as it was.
  static int32_t Get(const char16_t* key, const char16_t* name, uint32_t* type,
                     std::vector<uint8_t>* data) {
    plat::RegKey* k = nullptr;
    int32_t r = plat::RegOpenKey(plat::RegRootCurrentUser, key, plat::RegAccessRead, &k);
    if (r != plat::RegOk) return r;
    uint32_t size = 0;
    r = plat::RegQueryValue(k, name, type, nullptr, &size);
    if (r == plat::RegOk) {
      data->assign(size, 0);
      r = plat::RegQueryValue(k, name, type, data->data(), &size);
    }
    plat::RegCloseKey(k);
    return r;
  }
  // Encodes each UTF-16 unit as two little-endian bytes and adds a two-byte terminator, the layout
  // a string value holds; u"1" becomes {0x31, 0, 0, 0}.
  static std::vector<uint8_t> Text(const std::u16string& s) {
    std::vector<uint8_t> out;
    for (char16_t u : s) {
      out.push_back(static_cast<uint8_t>(u));
      out.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
  }

  // The per-test folder; removed whole in TearDown.
  fs::path dir_;
  // The registry file inside dir_, also given to the registry code through the environment.
  std::string file_;
};

// Each case is written through the API, then must appear as its exact line in the file and read
// back with the same type and bytes, including an empty binary value, an unknown type number and
// string data without the full terminator.
TEST_F(Registry, ValuesRoundTripThroughTheExportFormat) {
  struct Case {
    const char16_t* name;
    uint32_t type;
    std::vector<uint8_t> data;
    const char* line;  // as it stands in the file
  } cases[] = {
      {u"FontName", plat::RegTypeString, Text(u"Frank Ruehl CLM"), "\"FontName\"=\"Frank Ruehl CLM\""},
      {u"Hebrew", plat::RegTypeString, Text(u"\u05D0\"\\"), "\"Hebrew\"=\"\xD7\x90\\\"\\\\\""},
      {u"FontSize", plat::RegTypeNumber, {12, 0, 0, 0}, "\"FontSize\"=dword:0000000c"},
      {u"Flags", plat::RegTypeNumber, {0x40, 0, 0x14, 0xD1}, "\"Flags\"=dword:d1140040"},
      {u"Bookmarks", plat::RegTypeBinary, {3, 0, 0, 0}, "\"Bookmarks\"=hex:03,00,00,00"},
      {u"Empty", plat::RegTypeBinary, {}, "\"Empty\"=hex:"},
      {u"Odd", 7, {1, 2}, "\"Odd\"=hex(7):01,02"},
      {u"BadText", plat::RegTypeString, {0x41, 0}, "\"BadText\"=hex(1):41,00"},
  };
  // All values are written before the file is read, so they all land under one key section.
  for (const auto& c : cases) ASSERT_EQ(Set(kProgramKey, c.name, c.type, c.data), plat::RegOk);
  const std::string text = FileText();
  // rfind with position 0 only matches at the start, so this checks the header is the first line.
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u) << text;
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\n"), std::string::npos);
  for (const auto& c : cases) {
    // Appending the newline makes the whole line match, not just the start of a longer one.
    EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.line;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(Get(kProgramKey, c.name, &type, &data), plat::RegOk);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  // Keys and value names are compared without regard to case.
  uint32_t type = 0;
  std::vector<uint8_t> data;
  // Both the key and the value name differ in case from how they were written.
  EXPECT_EQ(Get(u"SOFTWARE\\corvanta\\TOVANEL (VOWELS)", u"fontsize", &type, &data), plat::RegOk);
  EXPECT_EQ(data, (std::vector<uint8_t>{12, 0, 0, 0}));
  // Writing through a differently cased spelling must replace the existing value, not add a second
  // one; reading with the original spelling then gives 9.
  ASSERT_EQ(Set(u"software\\CORVANTA\\tovanel (vowels)", u"FONTSIZE", plat::RegTypeNumber, {9, 0, 0, 0}),
            plat::RegOk);
  EXPECT_EQ(Get(kProgramKey, u"FontSize", &type, &data), plat::RegOk);
  EXPECT_EQ(data[0], 9);
}

// The file uses CRLF endings, a blank line, a comment, a lowercase key, the default value "@" and
// a hex value continued on an indented second line.
TEST_F(Registry, ReadsHandWrittenFiles) {
  WriteFileText(
      "REGEDIT4\r\n\r\n; a comment\r\n[HKEY_CURRENT_USER\\software\\Corvanta]\r\n"
      "\"FullScreen\"=dword:00000001\r\n\"MenuBarOnBottom\"=\"1\"\r\n@=\"default\"\r\n"
      "\"Long\"=hex:01,02,\\\r\n  03,04\r\n");
  uint32_t type = 0;
  std::vector<uint8_t> data;
  // The file says "software", so this lookup also relies on case-insensitive keys.
  ASSERT_EQ(Get(u"Software\\Corvanta", u"FullScreen", &type, &data), plat::RegOk);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 0}));
  ASSERT_EQ(Get(u"Software\\Corvanta", u"MenuBarOnBottom", &type, &data), plat::RegOk);
  EXPECT_EQ(type, plat::RegTypeString);
  EXPECT_EQ(data, Text(u"1"));
  ASSERT_EQ(Get(u"Software\\Corvanta", u"Long", &type, &data), plat::RegOk);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));
  // A null value name reads the "@" default value.
  ASSERT_EQ(Get(u"Software\\Corvanta", nullptr, &type, &data), plat::RegOk);
  EXPECT_EQ(data, Text(u"default"));
}

TEST_F(Registry, QueriesAndAccess) {
  ASSERT_EQ(Set(kProgramKey, u"Lesson", plat::RegTypeNumber, {3, 0, 0, 0}), plat::RegOk);
  plat::RegKey* k = nullptr;
  // A missing key fails with RegNotFound and leaves the out pointer null.
  EXPECT_EQ(plat::RegOpenKey(plat::RegRootCurrentUser, u"Software\\Nobody", plat::RegAccessRead, &k),
            plat::RegNotFound);
  EXPECT_EQ(k, nullptr);
  ASSERT_EQ(plat::RegOpenKey(plat::RegRootCurrentUser, kProgramKey, plat::RegAccessRead, &k), plat::RegOk);
  // The buffer holds 2 bytes while the number needs 4.
  uint32_t type = 0, size = 2;
  uint8_t small[2];
  // A buffer that is too small gives RegMoreData and updates size to the 4 bytes needed.
  EXPECT_EQ(plat::RegQueryValue(k, u"Lesson", &type, small, &size), plat::RegMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(plat::RegQueryValue(k, u"Missing", &type, nullptr, &size), plat::RegNotFound);
  const uint8_t one[4] = {1, 0, 0, 0};
  // The key was opened for reading only, so writing through it is refused.
  EXPECT_EQ(plat::RegSetValue(k, u"Lesson", plat::RegTypeNumber, one, 4), plat::RegAccessDenied);
  plat::RegCloseKey(k);
  // Any root other than RegRootCurrentUser is rejected as invalid.
  EXPECT_EQ(plat::RegOpenKey(0x80000002, kProgramKey, plat::RegAccessRead, &k), plat::RegInvalid);
  // A key with keys below it exists even without values of its own; a key
  // that only shares the beginning of a name does not.
  ASSERT_EQ(plat::RegOpenKey(plat::RegRootCurrentUser, u"software\\CORVANTA", plat::RegAccessRead, &k),
            plat::RegOk);
  plat::RegCloseKey(k);
  // "Corvan" only prefixes an existing key name, so it must not match.
  EXPECT_EQ(plat::RegOpenKey(plat::RegRootCurrentUser, u"Software\\Corvan", plat::RegAccessRead, &k),
            plat::RegNotFound);
}

TEST_F(Registry, WritesKeepWhatOthersChangedMeanwhile) {
  ASSERT_EQ(Set(kProgramKey, u"A", plat::RegTypeNumber, {1, 0, 0, 0}), plat::RegOk);
  plat::RegKey* k = nullptr;
  // This handle is opened before another writer changes the file.
  ASSERT_EQ(plat::RegCreateKey(plat::RegRootCurrentUser, kProgramKey, plat::RegAccessAll, &k), plat::RegOk);
  // Another program changes the file after this key was opened.
  ASSERT_EQ(Set(u"Software\\Other", u"B", plat::RegTypeNumber, {2, 0, 0, 0}), plat::RegOk);
  const uint8_t five[4] = {5, 0, 0, 0};
  // The write through the older handle must read the file again, so B written in the meantime
  // survives it.
  ASSERT_EQ(plat::RegSetValue(k, u"A", plat::RegTypeNumber, five, 4), plat::RegOk);
  plat::RegCloseKey(k);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  ASSERT_EQ(Get(u"Software\\Other", u"B", &type, &data), plat::RegOk);
  EXPECT_EQ(data[0], 2);
  ASSERT_EQ(Get(kProgramKey, u"A", &type, &data), plat::RegOk);
  EXPECT_EQ(data[0], 5);

  // Two processes writing at the same time lose nothing.
  pid_t child = fork();
  // fork returns the child's id to the parent, 0 in the child and a negative value on failure.
  ASSERT_GE(child, 0);
  const int kEach = 25;
  auto writeMany = [&](const char16_t* prefix) {
    for (int i = 0; i < kEach; ++i) {
      // Names run from prefix plus 'a' to prefix plus 'y' for the 25 values; each value's first
      // byte is its index.
      std::u16string name = prefix + std::u16string(1, static_cast<char16_t>(u'a' + i));
      // The return code is not checked here; the reads after both writers finish catch any lost
      // value.
      Set(kProgramKey, name.c_str(), plat::RegTypeNumber, {static_cast<uint8_t>(i), 0, 0, 0});
    }
  };
  if (child == 0) {
    writeMany(u"child-");
    // _exit ends the child at once, so it never runs the checks below or the rest of the test
    // program.
    _exit(0);
  }
  writeMany(u"parent-");
  int status = 0;
  // Both writers must be finished before the file is read.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  for (const char16_t* prefix : {u"child-", u"parent-"}) {
    for (int i = 0; i < kEach; ++i) {
      std::u16string name = prefix + std::u16string(1, static_cast<char16_t>(u'a' + i));
      ASSERT_EQ(Get(kProgramKey, name.c_str(), &type, &data), plat::RegOk);
      // Each of the 50 values must be present with its own index, so no write overwrote the other
      // process's work.
      EXPECT_EQ(data[0], i);
    }
  }
}

TEST_F(Registry, AnInterruptedWriteLeavesTheOldFile) {
  ASSERT_EQ(Set(kProgramKey, u"Kept", plat::RegTypeNumber, {7, 0, 0, 0}), plat::RegOk);
  // The exact bytes before the interrupted write, for a byte-for-byte comparison.
  const std::string before = FileText();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies after the new file is written and before it replaces the old.
    plat::SetRegistryBeforeReplaceHook([] { _exit(3); });
    Set(kProgramKey, u"Lost", plat::RegTypeNumber, {1, 0, 0, 0});
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 3 proves the child died inside the hook, not after a completed write.
  ASSERT_EQ(WEXITSTATUS(status), 3);
  // The interrupted write must not have changed the file at all.
  EXPECT_EQ(FileText(), before);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  EXPECT_EQ(Get(kProgramKey, u"Kept", &type, &data), plat::RegOk);
  EXPECT_EQ(Get(kProgramKey, u"Lost", &type, &data), plat::RegNotFound);
}

// Prefixes the little-endian byte order mark FF FE and follows each byte with a zero byte; correct
// only for ASCII input.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// What the parser reads from a file, and that an unchanged file is written
// back as it was.
TEST(RegistryText, ReadsWhatItCanAndKeepsEveryLine) {
  // The key header reused by every case that reads from that key.
  const std::string key = "[HKEY_CURRENT_USER\\Software\\Corvanta]\n";
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* what;
    std::string text;
    const char* name;
    std::optional<Bytes> expected;  // none: not read
  } cases[] = {
      {"hex over three lines", "REGEDIT4\n" + key + "\"Long\"=hex:01,02,\\\n  03,04,\\\n  05,06\n", "Long",
       Bytes{1, 2, 3, 4, 5, 6}},
      {"continuation right after =", "REGEDIT4\n" + key + "\"Name\" = hex:\\\n  0a,0b\n\"Next\"=dword:1\n",
       "Name", Bytes{10, 11}},
      {"the value after it", "REGEDIT4\n" + key + "\"Name\" = hex:\\\n  0a,0b\n\"Next\"=dword:1\n", "Next",
       Bytes{1, 0, 0, 0}},
      {"a comment ending in a backslash does not go on",
       "REGEDIT4\n" + key + "; \"Old\"=hex\\\n\"A\"=dword:00000002\n", "A", Bytes{2, 0, 0, 0}},
      {"values after a deletion", "REGEDIT4\n" + key + "\"x\"=-\n\"A\"=dword:3\n", "A", Bytes{3, 0, 0, 0}},
      {"a deletion is not a value", "REGEDIT4\n" + key + "\"x\"=-\n\"A\"=dword:3\n", "x", std::nullopt},
      {"a value after a malformed one", "REGEDIT4\n" + key + "\"B\"=dword:zz\n\"A\"=hex:07\n", "A", Bytes{7}},
      {"a malformed value", "REGEDIT4\n" + key + "\"A\"=hex:1,2\n", "A", std::nullopt},
      {"another root is not this key",
       "REGEDIT4\n" + key + "[HKEY_LOCAL_MACHINE\\Software\\Corvanta]\n\"A\"=dword:4\n", "A", std::nullopt},
      {"a key deletion is not this key", "REGEDIT4\n" + key + "[-HKEY_CURRENT_USER\\X]\n\"A\"=dword:4\n", "A",
       std::nullopt},
      {"the key again after another root",
       "REGEDIT4\n[HKEY_USERS\\x]\n\"A\"=dword:4\n" + key + "\"A\"=dword:5\n", "A", Bytes{5, 0, 0, 0}},
      {"a continuation cut short by the end", "REGEDIT4\n" + key + "\"A\"=dword:6\n\"B\"=hex:01,\\", "A",
       Bytes{6, 0, 0, 0}},
      {"version 5 in UTF-8 with its mark",
       "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n" + key + "\"A\"=dword:00000009\r\n", "A",
       Bytes{9, 0, 0, 0}},
      {"version 5 in UTF-16LE with its mark",
       Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvanta]\r\n"
               "\"A\"=\"\\\"q\\\"\"\r\n"),
       "A", Bytes{'"', 0, 'q', 0, '"', 0, 0, 0}},
  };
  // Every case is parsed on its own; SCOPED_TRACE adds the case's description to any failure
  // message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::RegText doc;
    ASSERT_TRUE(plat::ParseRegistryText(c.text, &doc));
    // The key is looked up in another letter case than the text uses.
    const plat::RegTextLine* v = plat::FindRegistryValue(doc, "software\\CORVANTA", c.name);
    // A value must be found exactly when the case expects one.
    ASSERT_EQ(v != nullptr, c.expected.has_value());
    if (v) {
      EXPECT_EQ(v->data, *c.expected);
    }
    // Only REGEDIT4 texts must come back byte for byte; version 5 texts are converted, as checked
    // next.
    if (c.text.rfind("REGEDIT4", 0) == 0) {
      EXPECT_EQ(plat::FormatRegistryText(doc), c.text);
    }
  }
  // A version 5 file is written back as REGEDIT4, in UTF-8, its lines kept.
  plat::RegText doc;
  // The last case is the UTF-16 one.
  ASSERT_TRUE(plat::ParseRegistryText(cases[std::size(cases) - 1].text, &doc));
  EXPECT_EQ(plat::FormatRegistryText(doc),
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvanta]\r\n\"A\"=\"\\\"q\\\"\"\r\n");
  // Blank is empty; no header, a zero byte or half a UTF-16 unit is no export.
  EXPECT_TRUE(plat::ParseRegistryText("", &doc));
  EXPECT_TRUE(plat::ParseRegistryText("\n \r\n", &doc));
  // Rejected, in order: no header, a zero byte inside a line (the explicit length 18 keeps the
  // byte in the string), a misspelled header, and UTF-16 text with an odd byte count.
  for (std::string bad : {std::string("[HKEY_CURRENT_USER\\x]\n\"A\"=dword:1\n"),
                          std::string("REGEDIT4\n\"A\"=\"a\0b\"\n", 18), std::string("REGEDIT 4\n"),
                          Utf16Le("REGEDIT4\n") + "x"})
    EXPECT_FALSE(plat::ParseRegistryText(bad, &doc)) << bad;
}

TEST(RegistryText, AChangeKeepsEveryOtherLineInItsPlace) {
  const std::string before =
      "REGEDIT4\r\n"
      "; kept by hand\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\r\n"
      "\"Lesson\"=dword:00000003  \r\n"
      "\"x\"=-\r\n"
      "\"Bookmarks\"=hex:01,00,\\\r\n"
      "  02,00,\\\r\n"
      "  00,00\r\n"
      "; the end of my settings\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n"
      "\"Lesson\"=dword:00000001";
  plat::RegText doc;
  ASSERT_TRUE(plat::ParseRegistryText(before, &doc));
  const char* key = "Software\\Corvanta\\Tovanel (Vowels)";
  // "lesson" matches "Lesson" regardless of case; the line is rewritten in place with the file's
  // spelling, and its trailing spaces are dropped.
  plat::SetRegistryValue(&doc, key, "lesson", plat::RegTypeNumber, {5, 0, 0, 0});
  // A new value for an existing key goes after that key's last value line, which here is the last
  // continuation line of Bookmarks, ahead of the comment that follows.
  plat::SetRegistryValue(&doc, key, "FontSize", plat::RegTypeNumber, {9, 0, 0, 0});
  // A key that is not in the text is appended at the end after a blank line; the last line, which
  // had no ending, gets one.
  plat::SetRegistryValue(&doc, "Software\\New", "A", plat::RegTypeBinary, {1});
  const std::string after = plat::FormatRegistryText(doc);
  EXPECT_EQ(after,
            "REGEDIT4\r\n"
            "; kept by hand\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Corvanta\\Tovanel (Vowels)]\r\n"
            "\"Lesson\"=dword:00000005\r\n"
            "\"x\"=-\r\n"
            "\"Bookmarks\"=hex:01,00,\\\r\n"
            "  02,00,\\\r\n"
            "  00,00\r\n"
            "\"FontSize\"=dword:00000009\r\n"
            "; the end of my settings\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n"
            "\"Lesson\"=dword:00000001\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\New]\r\n"
            "\"A\"=hex:01\r\n");
  // Parsing the output again shows the rewritten and the continued values read as intended.
  plat::RegText again;
  ASSERT_TRUE(plat::ParseRegistryText(after, &again));
  EXPECT_EQ(plat::FindRegistryValue(again, key, "Lesson")->data, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(plat::FindRegistryValue(again, key, "Bookmarks")->data, (std::vector<uint8_t>{1, 0, 2, 0, 0, 0}));

  // A continuation that the end cut short takes no value written after it.
  ASSERT_TRUE(plat::ParseRegistryText("REGEDIT4\n[HKEY_CURRENT_USER\\k]\n\"B\"=hex:01\\", &doc));
  // The new line must not be swallowed by B's continuation cut short by the end: after reparsing,
  // B stays malformed and C is found.
  plat::SetRegistryValue(&doc, "k", "C", plat::RegTypeBinary, {2});
  ASSERT_TRUE(plat::ParseRegistryText(plat::FormatRegistryText(doc), &again));
  EXPECT_EQ(plat::FindRegistryValue(again, "k", "B"), nullptr);
  ASSERT_NE(plat::FindRegistryValue(again, "k", "C"), nullptr);
}

TEST_F(Registry, OnlyAFileThatIsNoExportIsSetAside) {
  // Nothing has been set aside before the first read.
  EXPECT_EQ(plat::TakeRegistrySetAside(), "");
  for (const std::string& bad : {std::string("this is not an export\n[HKEY_CURRENT_USER\\x]\n\"A\"=dword:1\n"),
                                 std::string("REGEDIT4\n\x01\x00\xff\xfe garbage", 22)}) {
    SCOPED_TRACE(bad);
    // Each case starts from an empty folder, so the aside file of the previous case is not counted
    // again.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    WriteFileText(bad);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // An unreadable file reads as holding no values instead of failing the call.
    EXPECT_EQ(Get(kProgramKey, u"A", &type, &data), plat::RegNotFound);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    // The set-aside copy keeps the original bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bad);
    // Told once.
    EXPECT_EQ(plat::TakeRegistrySetAside(), aside[0].string());
    EXPECT_EQ(plat::TakeRegistrySetAside(), "");
    // After the old file was set aside, a write starts a fresh file with the REGEDIT4 header.
    ASSERT_EQ(Set(kProgramKey, u"A", plat::RegTypeNumber, {1, 0, 0, 0}), plat::RegOk);
    EXPECT_EQ(FileText().rfind("REGEDIT4", 0), 0u);
  }
  // A file with lines it cannot read stays where it is and keeps them.
  const std::string odd = "REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"A\"=hex:1,2\n\"B\"=dword:2\n";
  // The header is valid but the A line is malformed, so the file is kept rather than set aside.
  WriteFileText(odd);
  ASSERT_EQ(Set(u"x", u"B", plat::RegTypeNumber, {3, 0, 0, 0}), plat::RegOk);
  // The unreadable A line is kept word for word; only B is rewritten, in padded form.
  EXPECT_EQ(FileText(), "REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"A\"=hex:1,2\n\"B\"=dword:00000003\n");
  EXPECT_EQ(plat::TakeRegistrySetAside(), "");
}

TEST_F(Registry, WritesLeaveNoTemporaryFiles) {
  // What killed writers left: our one name (here a link that must not be
  // written through) and the per-process names of older versions.
  const fs::path victim = dir_ / "victim";
  // The file the link points to; its text must survive the write.
  std::ofstream(victim) << "untouched";
  // A link at the fixed temporary name; the write must replace it, not write through it.
  fs::create_symlink(victim, file_ + ".tmp");
  // A leftover with the per-process suffix form, which the write removes.
  std::ofstream(file_ + ".tmp-12345") << "stale";
  // A similar name outside these patterns, which must be left alone.
  std::ofstream(dir_ / "registry.reg.tmp-notes") << "not ours";
  ASSERT_EQ(Set(kProgramKey, u"A", plat::RegTypeNumber, {1, 0, 0, 0}), plat::RegOk);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Both leftovers are gone; the lock file stays, and so do the unrelated file and the link's
  // target.
  EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock", "registry.reg.tmp-notes", "victim"}));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
}

TEST_F(Registry, ALinkStaysALinkAndItsTargetIsWritten) {
  fs::create_directories(dir_ / "real");
  std::ofstream(dir_ / "real" / "target.reg") << "REGEDIT4\n; mine\n";
  // A relative link in place of the registry file.
  fs::create_symlink("real/target.reg", file_);
  ASSERT_EQ(Set(kProgramKey, u"A", plat::RegTypeNumber, {1, 0, 0, 0}), plat::RegOk);
  // The file was written in place through the link, not replaced by a regular file.
  ASSERT_TRUE(fs::is_symlink(file_));
  std::ifstream in(dir_ / "real" / "target.reg");
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // The target's existing lines come first, with the new value added below them.
  EXPECT_EQ(text.rfind("REGEDIT4\n; mine\n", 0), 0u) << text;
  EXPECT_NE(text.find("\"A\"=dword:00000001"), std::string::npos) << text;
}

TEST(RegistryPath, FollowsTheXdgRulesAndThePasswordDatabase) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"TOVANEL_REGISTRY", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  // Without the override variable the path comes from the XDG and home rules.
  unsetenv("TOVANEL_REGISTRY");
  setenv("HOME", "/home/reader", 1);
  // An absolute XDG_CONFIG_HOME is used; its trailing slash gives no doubled slash in the result.
  setenv("XDG_CONFIG_HOME", "/etc/xdg-reader/", 1);
  EXPECT_EQ(plat::RegistryFilePath(), "/etc/xdg-reader/tovanel/registry.reg");
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(plat::RegistryFilePath(), "/home/reader/.config/tovanel/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  // With neither variable set the home directory comes from the password database.
  unsetenv("HOME");
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(plat::RegistryFilePath(), std::string(pw->pw_dir) + "/.config/tovanel/registry.reg");
  // Restores every variable, unsetting those that were unset before.
  for (const Saved& s : saved) {
    if (s.value)
      setenv(s.name, s.value->c_str(), 1);
    else
      unsetenv(s.name);
  }
}

TEST_F(Registry, AFileChangedInPlaceIsReadAgain) {
  // Same size and inode: only the time stamps tell the new text.
  for (const char* digit : {"1", "2", "3"}) {
    // Each rewrite has the same length and differs only in the last digit.
    WriteFileText(std::string("REGEDIT4\n[HKEY_CURRENT_USER\\k]\n\"A\"=dword:0000000") + digit + "\n");
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(Get(u"k", u"A", &type, &data), plat::RegOk);
    // The digit character minus '0' is the number stored, so "2" must read back as 2.
    EXPECT_EQ(data[0], digit[0] - '0');
  }
}

}  // namespace
