/*
 * Tests runExtraction against a fake controller directory and an in-memory controller, then tests
 * the database-backed directory. runExtraction looks the code up and asks the factory for an
 * exchange with the found addresses. It then reads L1 and L8 into <code>_1.xls after a table tag,
 * reads L4 into <code>_4.xls, and returns a message. The lookup and socket failures return their
 * message before either file is written. The directory tests use ProgramDir's database to check
 * listing, lookup, input rejection and error texts.
 */
#include <gtest/gtest.h>

#include <map>

#include "tools/upload/extraction_job.h"
#include "tools/upload/tests/program_dir.h"
#include "tools/upload/tests/scripted_exchange.h"

using namespace zentu::tools;
using namespace zentu::tools::testing;

namespace {

// Codes are served from the map, so codes() lists them in key order. A non-empty failure text
// makes both codes() and find() throw it as a DirectoryError, and the job passes that text on as
// its message.
class FakeDirectory : public ControllerDirectory {
 public:
  std::map<std::string, ControllerAddresses> rows;
  std::string failure;  // thrown when set
  std::vector<std::string> codes() override {
    if (!failure.empty()) throw DirectoryError(failure);
    std::vector<std::string> out;
    for (const auto& [code, a] : rows) out.push_back(code);
    return out;
  }
  std::optional<ControllerAddresses> find(const std::string& code) override {
    if (!failure.empty()) throw DirectoryError(failure);
    const auto it = rows.find(code);
    return it == rows.end() ? std::nullopt : std::optional(it->second);
  }
};

// Replies per area, keyed by the area name in the request.
class AreaController : public DatagramExchange {
 public:
  std::map<std::string, std::vector<Bytes>> pages;
  std::vector<std::string>* requests = nullptr;  // kept by the test: the job destroys the exchange
  bool send(const uint8_t* bytes, size_t count) override {
    requests->emplace_back(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  // Answers from the last logged request. The two characters before the five page digits name the
  // area, and those digits give the page, so ...123L100000 is served pages["L1"][0]. Pages past
  // the scripted list, and areas never scripted (which operator[] adds as empty), get the no-data
  // reply that ends the area.
  bool receive(uint8_t* buffer, size_t capacity, long, long) override {
    const std::string& r = requests->back();
    const auto& area = pages[r.substr(r.size() - 7, 2)];
    const size_t page = std::stoul(r.substr(r.size() - 5));
    const Bytes bytes = page < area.size() ? area[page] : noData();
    std::copy_n(bytes.begin(), std::min(capacity, bytes.size()), buffer);
    return true;
  }
};

// Runs runExtraction with a factory that records the addresses it was given. The factory then
// returns either nullptr, which the job reports as UDP Error, or a fresh AreaController. That
// controller holds a copy of the pages and logs into this run's request list.
struct ExtractionRun {
  FakeDirectory directory;
  std::vector<std::string> requests;
  std::map<std::string, std::vector<Bytes>> pages;
  ControllerAddresses openedWith;
  bool udpFails = false;

  std::string operator()(const std::string& dir, const std::string& code) {
    return runExtraction(dir, code, directory, [this](const ControllerAddresses& a) -> std::unique_ptr<DatagramExchange> {
      openedWith = a;
      if (udpFails) return nullptr;
      auto exchange = std::make_unique<AreaController>();
      exchange->pages = pages;
      exchange->requests = &requests;
      return exchange;
    });
  }
};

// One page per area: an entry, then an end mark. The mark is third field 0xFFFF for the wide areas
// and first column 0 for L4.
const Bytes kL1Page = reply(concat({wideEntry(11, 12, 13, 14), wideEntry(0, 0, 0xFFFF, 0)}));
const Bytes kL8Page = reply(concat({wideEntry(81, 82, 83, 84), wideEntry(0, 0, 0xFFFF, 0)}));
const Bytes kL4Page = reply(concat({narrowEntry(41, 42), narrowEntry(0, 0)}));

}  // namespace

TEST(Extraction, WritesBothFilesFromTheThreeAreas) {
  ProgramDir dir;
  ExtractionRun run;
  run.directory.rows["123"] = {"192.0.2.7", "192.0.2.1"};
  run.pages = {{"L1", {kL1Page}}, {"L8", {kL8Page}}, {"L4", {kL4Page}}};
  EXPECT_EQ(run(dir.path(), "123"), "提取完成！");
  EXPECT_EQ(run.openedWith.controllerIp, "192.0.2.7");
  EXPECT_EQ(run.openedWith.localIp, "192.0.2.1");
  // A three-character code goes whole into the requests and the file names.
  EXPECT_EQ(run.requests.front(), "smart.card.system123L100000");
  // The table tag opens only the first file. L1's rows come before L8's, and each page is closed
  // by its blank row.
  EXPECT_EQ(dir.read("123_1.xls"),
            "<table border=1>"
            "<tr><td>11</td><td>12</td><td>13</td><td>14</td></tr><tr><td colspan=4>&nbsp;</td></tr>"
            "<tr><td>81</td><td>82</td><td>83</td><td>84</td></tr><tr><td colspan=4>&nbsp;</td></tr>");
  EXPECT_EQ(dir.read("123_4.xls"), "<tr><td>41</td><td>42</td></tr><tr><td colspan=2>&nbsp;</td></tr>");
}

TEST(Extraction, OldFilesAreReplacedAndAnEmptyAreaLeavesOnlyTheTableTag) {
  ProgramDir dir;
  { std::ofstream(dir.path() + "55555_1.xls") << std::string(5000, 'o'); }
  ExtractionRun run;
  run.directory.rows["55555"] = {"192.0.2.7", "192.0.2.1"};
  run.pages = {{"L8", {kL8Page}}};
  EXPECT_EQ(run(dir.path(), "55555"), "提取完成！");
  // The longer old file must leave no trailing bytes. The new file holds only the tag and L8's
  // rows, because L1 has no pages.
  EXPECT_EQ(dir.read("55555_1.xls"),
            "<table border=1><tr><td>81</td><td>82</td><td>83</td><td>84</td></tr><tr><td colspan=4>&nbsp;</td></tr>");
  // L4 has no scripted pages, so its file reads empty.
  EXPECT_EQ(dir.read("55555_4.xls"), "");
}

TEST(Extraction, FailuresAreNamedAndWriteNoFiles) {
  struct Case {
    const char* name;
    std::string code;
    std::string directoryFailure;
    bool udpFails;
    std::string want;
  } cases[] = {
      {"nothing selected", "", "", false, "没有选择机器编号。"},
      {"unknown code", "999", "", false, "数据库中没有机器编号为 999 的控制器。"},
      {"database failure", "123", "查询控制器失败：no such table", false, "查询控制器失败：no such table"},
      {"socket cannot be opened", "123", "", true, "UDP Error"},
  };
  for (const auto& c : cases) {
    ProgramDir dir;
    ExtractionRun run;
    run.directory.rows["123"] = {"192.0.2.7", "192.0.2.1"};
    run.directory.failure = c.directoryFailure;
    run.udpFails = c.udpFails;
    EXPECT_EQ(run(dir.path(), c.code), c.want) << c.name;
    EXPECT_FALSE(dir.exists(c.code + "_1.xls")) << c.name;
    EXPECT_FALSE(dir.exists(c.code + "_4.xls")) << c.name;
  }
}

TEST(Extraction, OutputPathThatIsAFolderIsReported) {
  ProgramDir dir;
  std::filesystem::create_directory(dir.path() + "123_4.xls");  // blocks the second file, even for root
  ExtractionRun run;
  run.directory.rows["123"] = {"192.0.2.7", "192.0.2.1"};
  run.pages = {{"L1", {kL1Page}}};
  const std::string message = run(dir.path(), "123");
  // The error names the blocked path followed by a full-width colon and whatever detail the job
  // adds, so only that prefix is compared.
  EXPECT_EQ(message.rfind("无法创建文件 " + dir.path() + "123_4.xls：", 0), 0u) << message;
  EXPECT_NE(dir.read("123_1.xls").find("<td>11</td>"), std::string::npos) << "the first file is complete";
}

TEST(ControllerDirectoryOnDatabase, ListsAndFindsControllers) {
  ProgramDir dir;
  dir.createDatabase({{"20002", "192.0.2.20", "192.0.2.1"}, {"10001", "192.0.2.10", "192.0.2.1"}});
  const auto owned = dir.directory();
  DatabaseControllerDirectory& directory = *owned;
  // The codes come back 20002 before 10001, the order the rows were inserted, so the listing is
  // not sorted by code.
  EXPECT_EQ(directory.codes(), (std::vector<std::string>{"20002", "10001"}));
  const auto found = directory.find("10001");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->controllerIp, "192.0.2.10");
  EXPECT_EQ(found->localIp, "192.0.2.1");
  // An unknown code yields an empty optional rather than a DirectoryError.
  EXPECT_FALSE(directory.find("30003").has_value());
}

TEST(ControllerDirectoryOnDatabase, AnExplicitDatabaseByPathOrConnectionString) {
  if (zentu::dataaccess::testing::testsUsePostgres()) GTEST_SKIP() << "database files are SQLite's";
  ProgramDir dir;
  dir.createDatabase({{"10001", "192.0.2.10", "192.0.2.1"}});
  const std::string file = extractionDatabasePath(dir.path());
  for (const std::string& given : {file, "Provider=SQLite;Data Source=" + file}) {
    // forDatabase accepts a bare file path and an SQLite connection string alike.
    auto directory = DatabaseControllerDirectory::forDatabase(given);
    EXPECT_EQ(directory->codes(), std::vector<std::string>{"10001"}) << given;
  }
  try {
    DatabaseControllerDirectory::forDatabase(dir.path() + "elsewhere.db")->codes();
    ADD_FAILURE() << "a missing database file must fail";
  } catch (const DirectoryError& e) {
    EXPECT_EQ(std::string(e.what()), "找不到数据库文件：" + dir.path() + "elsewhere.db");
  }
}

TEST(ControllerDirectoryOnDatabase, FailuresNameWhatFailed) {
  if (!zentu::dataaccess::testing::testsUsePostgres()) {
    ProgramDir missing;
    // Construction from a directory without the file does not throw. The missing database is
    // reported on the first query, with the qa/data path placed beside the program.
    DatabaseControllerDirectory noFile(missing.path());
    try {
      noFile.codes();
      ADD_FAILURE() << "a missing database file must fail";
    } catch (const DirectoryError& e) {
      EXPECT_EQ(std::string(e.what()), "找不到数据库文件：" + missing.path() + "qa/data/ENMYXUPH087.mdb");
    }
  }

  ProgramDir dir;
  dir.createDatabase({{"10001", "192.0.2.10", "192.0.2.1"}});
  const auto owned = dir.directory();
  DatabaseControllerDirectory& directory = *owned;
  // Nothing but digits may go into the unquoted statement.
  for (const char* code : {"1 or 1=1", "1;drop table MJ_HARDWARE_MJKZQCS", "12a", ""}) {
    EXPECT_THROW(directory.find(code), DirectoryError) << code;
  }
  EXPECT_EQ(directory.codes().size(), 1u);

  // Renaming the table makes every later query fail. This checks that codes() and find() both
  // report the failure as a DirectoryError.
  dir.execute("alter table MJ_HARDWARE_MJKZQCS rename to MJ_HARDWARE_GONE");
  try {
    directory.codes();
    ADD_FAILURE() << "a failed query must fail";
  } catch (const DirectoryError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("查询控制器失败：", 0), 0u) << e.what();
  }
  EXPECT_THROW(directory.find("10001"), DirectoryError);
}

TEST(ControllerDirectoryOnDatabase, ConnectionStringPointsBesideTheProgram) {
  // The connection string joins the program directory to a backslash-separated relative path,
  // while the file path uses forward slashes.
  EXPECT_EQ(extractionConnectionString("/opt/zentu/"),
            "Provider=Microsoft.Jet.Oledb.4.0; Data Source=/opt/zentu/qa\\data\\ENMYXUPH087.mdb");
  EXPECT_EQ(extractionDatabasePath("/opt/zentu/"), "/opt/zentu/qa/data/ENMYXUPH087.mdb");
}
