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
  ASSERT_EQ(DecodeHive("", &root), S_OK) << "an empty file is an empty hive";
}

TEST(HiveCodec, RejectsMalformedFiles) {
  const char* bad[] = {
      "vantrel-registry 2\n",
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

}  // namespace
