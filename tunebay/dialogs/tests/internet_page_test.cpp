// The Internet page on real widgets: what it shows for given settings, the
// proxy check, what it stores, and the server-list update against the CDDB
// test server on 127.0.0.1.
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "tunebay/dialogs/internet/internet_page.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunelib/cddb/testserver/test_processes.h"
#include "ui_internet_page.h"

namespace tunebay::testing {
namespace {

using dialogs::CInternetPage;
namespace cddb = vantrel::cddb;

class InternetPageTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    StartEngine();
  }
  std::string Setting(const std::string& key) { return access_->GetString("Internet", key, "<none>"); }
};

TEST_F(InternetPageTest, LoadsTheChoicesAndEnablesWhatTheProtocolAndProxyNeed) {
  store_->SetSetting("Internet\\Protocol", 1);
  store_->SetSetting("Internet\\HTTPSite", cddb::GatewayServers().back().host);
  store_->SetSetting("Internet\\HTTPProxyName", "proxy.example");  // not shown: no proxy in use
  access_->WriteBack();
  CInternetPage page(Context());
  auto* ui = page.ui();
  EXPECT_TRUE(ui->http->isChecked());
  EXPECT_FALSE(ui->nativeServer->isEnabled());
  EXPECT_TRUE(ui->httpServer->isEnabled());
  EXPECT_EQ(ui->nativeServer->count(), static_cast<int>(cddb::NativeServers().size()));
  EXPECT_EQ(ui->httpServer->count(), static_cast<int>(cddb::GatewayServers().size()));
  EXPECT_EQ(ui->httpServer->currentIndex(), ui->httpServer->count() - 1);
  EXPECT_EQ(ui->nativeServer->itemText(0).toStdString(),
            std::string(cddb::NativeServers()[0].host) + " (" + cddb::NativeServers()[0].label + ")");
  EXPECT_TRUE(ui->proxyName->text().isEmpty());
  EXPECT_FALSE(ui->proxyName->isEnabled());
  ui->useProxy->setChecked(true);
  EXPECT_TRUE(ui->proxyName->isEnabled());
  EXPECT_TRUE(ui->proxyPort->isEnabled());
}

TEST_F(InternetPageTest, AProxyWithoutHostIsRefusedAndAValidOneStored) {
  store_->SetSetting("Internet\\Protocol", 0);
  access_->WriteBack();
  CInternetPage page(Context());
  auto* ui = page.ui();
  ui->http->setChecked(true);
  ui->useProxy->setChecked(true);
  ui->proxyName->setText("   ");
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(messages_.Texts().back(), "Invalid proxy address");
  EXPECT_EQ(Setting("HTTPProxyName"), "<none>");

  for (const char* bad : {"http://proxy.example", "proxy.example:3128", "proxy example", "-bad.example",
                          "proxy.example/path", "user@proxy"}) {
    ui->proxyName->setText(bad);
    EXPECT_FALSE(page.Validate()) << bad;
  }
  for (const char* good : {"proxy.example", "127.0.0.1", "[::1]", "localhost"}) {
    ui->proxyName->setText(good);
    EXPECT_TRUE(page.Validate()) << good;
  }
  ui->proxyName->setText("proxy.example");
  ui->proxyPort->setValue(3128);
  ui->httpServer->setCurrentIndex(0);
  ui->nativeServer->setCurrentIndex(0);
  ui->alwaysConnect->setChecked(false);
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(SettingInt("Internet\\Protocol"), 1);
  EXPECT_EQ(SettingInt("Internet\\UseProxy"), 1);
  EXPECT_EQ(SettingInt("Internet\\HTTPProxyPort"), 3128);
  EXPECT_EQ(SettingInt("Internet\\AlwaysConnect"), 0);
  EXPECT_EQ(Setting("HTTPProxyName"), "proxy.example");
  // The servers were left as shown: nothing is stored for them.
  for (const char* key : {"HTTPSite", "HTTPPath", "HTTPLocation", "CDDBSite", "CDDBLocation"}) {
    EXPECT_EQ(Setting(key), "<none>") << key;
  }
}

TEST_F(InternetPageTest, AStoredServerOutsideTheListsIsShownAndKept) {
  store_->SetSetting("Internet\\CDDBSite", "127.0.0.1");
  store_->SetSetting("Internet\\CDDBPort", 8000);
  store_->SetSetting("Internet\\HTTPSite", "http://cddb.home.test");
  store_->SetSetting("Internet\\HTTPPath", "/cgi/cddb");
  store_->SetSetting("Internet\\HTTPLocation", "Home");
  access_->WriteBack();
  for (int round = 0; round < 2; ++round) {
    CInternetPage page(Context());
    auto* ui = page.ui();
    EXPECT_EQ(ui->nativeServer->currentText(), "127.0.0.1:8000");
    EXPECT_EQ(ui->nativeServer->count(), static_cast<int>(cddb::NativeServers().size()) + 1);
    EXPECT_EQ(ui->httpServer->currentText(), "http://cddb.home.test (Home)");
    ui->alwaysConnect->setChecked(!ui->alwaysConnect->isChecked());  // the page is touched, the servers not
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(Setting("CDDBSite"), "127.0.0.1");
    EXPECT_EQ(SettingInt("Internet\\CDDBPort"), 8000);
    EXPECT_EQ(Setting("HTTPSite"), "http://cddb.home.test");
    EXPECT_EQ(Setting("HTTPPath"), "/cgi/cddb");
  }
  // Chosen from the list, the built-in server replaces it.
  CInternetPage page(Context());
  page.ui()->nativeServer->setCurrentIndex(0);
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Setting("CDDBSite"), cddb::NativeServers()[0].host);
  EXPECT_EQ(SettingInt("Internet\\CDDBPort"), cddb::NativeServers()[0].port);
}

TEST_F(InternetPageTest, UpdatingTheListsFetchesTheSitesIntoTheSettingsAndTheChoices) {
  cddb::testing::TestServer server;
  ASSERT_TRUE(server.ok());
  CInternetPage page(Context());
  page.SetSiteListServer("127.0.0.1", server.nativePort());
  ASSERT_EQ(page.UpdateLists(), S_OK);
  auto* ui = page.ui();
  ASSERT_EQ(ui->nativeServer->count(), 3);  // the line with four fields is skipped
  EXPECT_EQ(ui->nativeServer->itemText(0), "cddb.one.test (Random Server, Somewhere)");
  EXPECT_EQ(access_->GetString("CDDBSites", "0", ""), "cddb.one.test,888,Random Server, Somewhere");
  EXPECT_EQ(access_->GetString("CDDBSites", "2", ""), "cddb.three.test,888,Budapest, Hungary");
  EXPECT_EQ(SettingInt("CDDBSites\\Count"), 3);
  EXPECT_EQ(SettingInt("Internet\\SitesUpdated"), 1);

  ui->nativeServer->setCurrentIndex(1);
  page.Apply();
  EXPECT_EQ(Setting("CDDBSite"), "cddb.two.test");
  EXPECT_EQ(SettingInt("Internet\\CDDBPort"), 8880);
  EXPECT_EQ(Setting("CDDBLocation"), "Spokane, WA USA");
  // Opened again, the fetched list is shown with the stored server chosen.
  CInternetPage again(Context());
  EXPECT_EQ(again.ui()->nativeServer->count(), 3);
  EXPECT_EQ(again.ui()->nativeServer->currentIndex(), 1);
}

TEST_F(InternetPageTest, TheUpdateRunsInTheConnectionWindowWhenThereIsOne) {
  cddb::testing::TestServer server;
  ASSERT_TRUE(server.ok());
  RecordingPresenter presenter;
  engine_->setLookupPresenter(&presenter);
  CInternetPage page(Context());
  page.SetSiteListServer("127.0.0.1", server.nativePort());
  ASSERT_EQ(page.UpdateLists(), S_OK);
  ASSERT_EQ(presenter.captions.size(), 1u);
  EXPECT_EQ(presenter.captions[0], "Updating site list");
  EXPECT_EQ(page.ui()->nativeServer->count(), 3);
  EXPECT_EQ(access_->GetString("CDDBSites", "0", ""), "cddb.one.test,888,Random Server, Somewhere");
}

TEST_F(InternetPageTest, AnUnreachableSiteListServerLeavesTheListAsItWas) {
  CInternetPage page(Context());
  page.SetSiteListServer("127.0.0.1", 1);  // nothing listens there
  EXPECT_EQ(page.UpdateLists(), S_FALSE);
  EXPECT_EQ(page.ui()->nativeServer->count(), static_cast<int>(cddb::NativeServers().size()));
  EXPECT_EQ(SettingInt("Internet\\SitesUpdated"), -12345);
  // Never silence: the person learns the list did not change, and why.
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("could not be reached"), std::string::npos) << messages_.Texts()[0];
  // In the connection window: its progress first, then the same message.
  RecordingPresenter presenter;
  engine_->setLookupPresenter(&presenter);
  EXPECT_EQ(page.UpdateLists(), S_FALSE);
  EXPECT_EQ(presenter.captions, std::vector<QString>{"Updating site list"});
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_EQ(messages_.Texts()[1], messages_.Texts()[0]);
}

}  // namespace
}  // namespace tunebay::testing
