/*
 * Checks the parts of the net classes that need no transfer: server lists, proxy credentials,
 * request field writers and the file list. A fixed client environment is installed before each
 * test and removed after it, so the lines the writers derive from it can be compared literally.
 * Copies made with Assign are checked along with the originals, because nested fields and data
 * have to come along.
 */
#include <gtest/gtest.h>

#include "catalogue/net/netdata.h"
#include "framework/core/strings_x.h"

namespace vl {
namespace {

class NetDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClientEnvironmentSource([] {
      TXClientEnvironment env;
      env.langID = 0x0409;
      env.primaryLangID = 0x0009;
      env.localeName = u"en-US";
      env.screenWidth = 1920;
      env.screenHeight = 1080;
      env.version = u"1.2.3.4";
      return env;
    });
  }
  void TearDown() override { SetClientEnvironmentSource(nullptr); }
};

TEST_F(NetDataTest, DefaultServersAreFiveDomainsOfOurOwn) {
  TXServerCollection& servers = DefaultServerList();
  ASSERT_EQ(servers.Count(), 5);
  EXPECT_EQ(servers.Text(),
            "zentick.example\r\nzentick-one.example\r\nzentick-two.example\r\nzentick-three.example\r\n"
            "zentick-four.example\r\n");
  EXPECT_EQ(servers[0]->BaseURL(), "https://www.zentick.example");
  // Both calls must give the same object, so callers share one list and have to copy it before
  // changing it, as the next lines do.
  EXPECT_EQ(&servers, &DefaultServerList());

  auto copy = rtl::MakeOwned<TXServerCollection>(nullptr);
  copy->Assign(&servers);
  EXPECT_EQ(copy->Text(), servers.Text());
  // Digit groups of radix 8 must unpack to the same UTF-8 bytes. The copy already holds five
  // servers, so the new one gets index 5.
  copy->AddPackedDomain(BytesToDigitGroups("b\xC3\xA9ta.example", 8));
  EXPECT_EQ(copy->GetItem(5)->Domain(), "b\xC3\xA9ta.example");
}

TEST_F(NetDataTest, ProxySettingsPackTheirCredentialsAndApplyToAClient) {
  auto proxy = rtl::MakeOwned<TXProxySettings>();
  proxy->SetUserName(u"user");
  // The bar and the non-ASCII letter must both survive packing, and ApplyTo must later hand the
  // letter over as the UTF-8 bytes C3 A4.
  proxy->SetPassword(u"p|\u00e4ss");
  const String packed = proxy->ProxyData();
  EXPECT_EQ(packed.find(u"user"), String::npos);
  auto other = rtl::MakeOwned<TXProxySettings>();
  other->SetProxyData(packed);
  EXPECT_EQ(other->UserName(), u"user");
  EXPECT_EQ(other->Password(), u"p|\u00e4ss");
  // Empty packed data is valid input and wipes both credentials instead of keeping the old ones.
  other->SetProxyData(u"");
  EXPECT_EQ(other->UserName(), u"");
  EXPECT_EQ(other->Password(), u"");

  net::THTTPClient client;
  proxy->SetProxyServer(u"proxy.example");
  proxy->SetProxyPort(3128);
  proxy->ApplyTo(client);  // not enabled: cleared
  EXPECT_EQ(client.ProxyServer, "");
  EXPECT_EQ(client.ProxyPort, 0);
  proxy->SetProxyEnabled(true);
  proxy->ApplyTo(client);
  EXPECT_EQ(client.ProxyServer, "proxy.example");
  EXPECT_EQ(client.ProxyPort, 3128);
  EXPECT_EQ(client.ProxyUsername, "user");
  EXPECT_EQ(client.ProxyPassword, "p|\xC3\xA4ss");

  other->Assign(proxy.get());
  EXPECT_TRUE(other->ProxyEnabled());
  EXPECT_EQ(other->Password(), proxy->Password());
  other->Clear();
  EXPECT_FALSE(other->ProxyEnabled());
  EXPECT_EQ(other->ProxyServer(), u"");
  EXPECT_FALSE(ProxySettings().ProxyEnabled());
}

TEST_F(NetDataTest, ParamsWritersWriteTheFieldsInOrder) {
  auto list = rtl::MakeOwned<rtl::TStringList>();
  list->Add(u"old=1");
  // NewParamsWriter starts the list afresh: the "old=1" line is gone from the expected text.
  // ParamsWriterFor below keeps the lines and appends.
  NewParamsWriter(*list)
      ->AddAppInfo(u"zentick", u"vl", u"toc")
      ->Add(u"ids", u"vl")
      ->AddScreen()
      ->AddVersion();
  EXPECT_EQ(list->Text(),
            u"app=zentick\r\nrelease=vl\r\ncgi=toc\r\nids=vl\r\nscr=1920x1080\r\nscrr=7\r\n"
            u"version=1.2.3.4\r\n");
  ParamsWriterFor(*list)->Add(u"more", u"a b");
  EXPECT_EQ((*list)[list->Count() - 1], u"more=a b");

  auto owned = NewOwnedParamsWriter(u"x=1");
  owned->AddEnvironment();
  const String lines = owned->GetLines();
  auto fields = rtl::MakeOwned<rtl::TStringList>();
  fields->SetText(lines);
  // The given x=1 line comes first, followed by seven environment lines. For the two language
  // lines only the prefix is compared, plus four characters after "lg=".
  ASSERT_EQ(fields->Count(), 8);
  EXPECT_EQ((*fields)[0], u"x=1");
  EXPECT_EQ((*fields)[1].substr(0, 3), u"lg=");
  EXPECT_EQ((*fields)[1].size(), 7u);
  EXPECT_EQ((*fields)[2].substr(0, 6), u"lgiso=");
  EXPECT_EQ((*fields)[3], u"loc=0409");
  EXPECT_EQ((*fields)[4], u"locp=0009");
  EXPECT_EQ((*fields)[5], u"lociso=en-US");
  EXPECT_EQ((*fields)[6], u"scr=1920x1080");

  // clang-format off
  const struct { int w, h; const char16_t* digit; } ratios[] = {
      {1920, 1080, u"7"}, {1280, 1024, u"2"}, {1024, 768, u"3"}, {1366, 768, u"7"}, {1280, 800, u"6"},
      {1080, 1920, u"5"}, {800, 0, u"0"},
  };
  // clang-format on
  for (const auto& r : ratios) EXPECT_EQ(ScreenRatioDigit(r.w, r.h), r.digit) << r.w << "x" << r.h;
}

TEST_F(NetDataTest, FileListAddsOnceAndKnowsItsSizes) {
  auto files = rtl::MakeOwned<TXNetFileCollection>(nullptr);
  EXPECT_TRUE(files->AllSizesKnown());
  EXPECT_EQ(files->CurrentSize(), 0);
  TXNetFileItem* a = files->AddFile(u"https://www.zentick.example/a", u"a.skin", u"f=1\r\ng=2", true);
  EXPECT_TRUE(a->Post);
  EXPECT_EQ(a->Size, -1);
  // URL, target and fields match the first item, and the trailing line break makes no difference,
  // so the existing item is returned. Other fields for the same URL make a new item.
  EXPECT_EQ(files->AddFile(u"https://www.zentick.example/a", u"a.skin", u"f=1\r\ng=2\r\n", true), a);
  TXNetFileItem* b = files->AddFile(u"https://www.zentick.example/a", u"a.skin", u"f=3", false);
  EXPECT_NE(b, a);
  TXNetFileItem* c = files->AddFile(u"https://www.zentick.example/c", u"", u"", false);
  EXPECT_FALSE(c->Post);
  EXPECT_EQ(files->IndexOfURL(u"https://www.zentick.example/a"), a);
  // The URL comparison is case-sensitive, even in the scheme.
  EXPECT_EQ(files->IndexOfURL(u"HTTPS://www.zentick.example/a"), nullptr);
  EXPECT_FALSE(files->AllSizesKnown());
  a->Size = 10;
  // Zero is a known size; only -1 stands for unknown. The sum is therefore 10 + 0 = 10.
  b->Size = 0;
  c->URL.clear();  // a transfer without a URL does not count
  EXPECT_TRUE(files->AllSizesKnown());
  EXPECT_EQ(files->CurrentSize(), 10);

  a->Data().Write("abc", 3);
  auto copy = rtl::MakeOwned<TXNetFileCollection>(nullptr);
  copy->Assign(files.get());
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->GetItem(0)->Data().Size(), 3);
  EXPECT_EQ(copy->GetItem(0)->Params().Text(), a->Params().Text());
  EXPECT_TRUE(copy->GetItem(0)->Notify);
}

}  // namespace
}  // namespace vl
