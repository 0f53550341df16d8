// The hive file's text form: what it accepts and what it rejects.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/hive_codec.h"

namespace {

using namespace vantrel::registry::internal;

TEST(HiveCodec, RoundTripsKeysValuesAndEmptyKeys) {
  KeyNode root;
  bool created = false;
  KeyNode* key = CreateKeyPath(root, "CLSID\\{FC5A53D0}\\InprocServer32", &created);
  PutValue(*key, Value{"", vantrel::registry::ValueType::String, "/usr/lib/librekka.so", 0});
  PutValue(*key, Value{"Odd \"name\"\n", vantrel::registry::ValueType::Dword, "", 42});
  CreateKeyPath(root, "Empty", &created);
  PutValue(root, Value{"RootValue", vantrel::registry::ValueType::String, "\\x41 \x01", 0});

  std::string text = EncodeHive(root);
  KeyNode back;
  ASSERT_EQ(DecodeHive(text, &back), S_OK) << text;
  EXPECT_EQ(EncodeHive(back), text);
  ASSERT_NE(FindKey(back, "Empty"), nullptr);
  const Value* odd = FindValue(*FindKey(back, "clsid\\{fc5a53d0}\\inprocserver32"), "odd \"NAME\"\n");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->dword, 42u);
  EXPECT_EQ(FindValue(back, "RootValue")->text, "\\x41 \x01");
}

TEST(HiveCodec, AcceptsCommentsBlankLinesAndSpacing) {
  KeyNode root;
  ASSERT_EQ(DecodeHive("vantrel-registry 1\n# note\n\nkey\t\"A\"  \"B\"\nvalue \"\" dword 0\n",
                       &root),
            S_OK);
  ASSERT_NE(FindKey(root, "A\\B"), nullptr);
}

TEST(HiveCodec, RejectsMalformedFiles) {
  const char* bad[] = {
      "vantrel-registry 3\nend\n",
      "key \"A\"\n",                                      // no header
      "vantrel-registry 1\nkey\n",                        // key without names
      "vantrel-registry 1\nkey \"\"\n",                   // empty key name
      "vantrel-registry 1\nkey \"A\\\\B\"\n",             // backslash inside a name
      "vantrel-registry 1\nkey A\n",                      // bare name
      "vantrel-registry 1\nvalue \"N\" sz\n",             // no data
      "vantrel-registry 1\nvalue \"N\" sz \"x\" extra\n",  // stray token
      "vantrel-registry 1\nvalue \"N\" dword 4294967296\n",
      "vantrel-registry 1\nvalue \"N\" dword -1\n",
      "vantrel-registry 1\nvalue \"N\" dword \"1\"\n",
      "vantrel-registry 1\nvalue \"N\" qword 1\n",
      "vantrel-registry 1\nvalue \"N\" sz \"unterminated\n",
      "vantrel-registry 1\nvalue \"N\" sz \"bad \\q escape\"\n",
      "vantrel-registry 1\nvalue \"N\" sz \"bad \\x4 hex\"\n",
      "vantrel-registry 1\nvalue \"N\" sz \"raw \x01 control\"\n",
      "vantrel-registry 1\nvalue \"N\"sz \"glued\"\n",
      "vantrel-registry 1\nfrobnicate\n",
  };
  for (const char* text : bad) {
    KeyNode root;
    std::string error;
    EXPECT_EQ(DecodeHive(text, &root, &error), STG_E_DOCFILECORRUPT) << text;
    EXPECT_NE(error.find("line"), std::string::npos) << text;
  }
}

// Files of the current version close with their end line, so that one cut
// short is told from a whole one; files of version 1 have none.
TEST(HiveCodec, TellsAFileCutShortFromAWholeOne) {
  struct Case {
    const char* text;
    const char* damage;  // nullptr: whole
  } cases[] = {
      {"vantrel-registry 2\nkey \"A\"\nvalue \"N\" dword 42\nend\n", nullptr},
      {"vantrel-registry 1\nkey \"A\"\nvalue \"N\" dword 42\n", nullptr},
      {"", "the file is empty"},
      {"vantrel-registry 2", "the file is cut short"},
      {"vantrel-registry 2\nkey \"A\"\nvalue \"N\" dword 42\n", "the file is cut short"},
      {"vantrel-registry 2\nkey \"A\"\nvalue \"N\" dword 42\nend", "the file is cut short"},
      {"vantrel-registry 2\nkey \"A\"\nvalue \"N\" dword 4", "the file is cut short"},
      {"vantrel-registry 2\nkey \"A\"\nend\nvalue \"N\" dword 42\n", "line 4 is malformed"},
      {"vantrel-registry 2\nkey \"A\"\nend\nend\n", "line 4 is malformed"},
      {"vantrel-registry 2\nkey \"A\"\nend\nx", "line 4 is malformed"},
      {"vantrel-registry 2\nfrobnicate\nkey \"A\"\n",
       "line 2 is malformed; the file is cut short"},
      {"vantrel-registry 1\nkey \"A\"\nend\n", "line 3 is malformed"},
  };
  for (const Case& c : cases) {
    KeyNode root;
    std::string error;
    HRESULT hr = DecodeHive(c.text, &root, &error);
    EXPECT_EQ(hr, c.damage ? STG_E_DOCFILECORRUPT : S_OK) << c.text;
    EXPECT_EQ(error, c.damage ? c.damage : "") << c.text;
    // What stands before a cut reads, but never a line that lost its end.
    const KeyNode* a = FindKey(root, "A");
    const Value* n = a ? FindValue(*a, "N") : nullptr;
    if (n) {
      EXPECT_EQ(n->dword, 42u) << c.text;
    }
  }
}

}  // namespace
