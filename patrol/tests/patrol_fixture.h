// A fresh management database with the reference schema on the run's
// provider, filled and inspected through the data-access service directly (not
// the engines' layer) so that the fixture does not depend on the code under test.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "db/testing/temp_database.h"
#include "platform/dataaccess/connection.h"

namespace patrol_test {

struct ResultRow {
  int holder = 0;
  std::string begindate, begintime, endtime, realtime;
  int lineid = 0, mjjbh = 0, linelistid = 0, result = -1;
};

class PatrolDb {
 public:
  PatrolDb();
  ~PatrolDb();

  const std::string& connectionString() const { return connection_; }
  bool onServer() const { return files_.onServer(); }

  // Runs SQL on the database directly; fails the test on error.
  void exec(const std::string& sql);
  int scalarInt(const std::string& sql);

  void config(int onTime, int lostTime);
  // A patrol user with a card (card "0" means none).
  void patrolUser(int id, const std::string& card = "", int department = 1);
  // A card holder who is not a patrol user.
  void employee(int id, const std::string& card, int department = 1);
  void line(int id, int type);  // type 0 timed, else period
  void checkpoint(int id, int line, int controller, int timeout);
  // Times of day "HH:MM"; days "YYYY-MM-DD".
  void task(int holder, int line, const std::string& firstDay, const std::string& lastDay,
            const std::string& begin, const std::string& end);
  // Returns the punch's bh.
  int punch(int holder, int controller, const std::string& moment, int xjdeal = 0);
  int xjdeal(int bh);
  int resultCount();
  // Rows of one card holder ordered by day, begin time and checkpoint.
  std::vector<ResultRow> results(int holder);

 private:
  zentu::db::testing::TempDatabase files_;
  std::string connection_;
  std::unique_ptr<zentu::dataaccess::Connection> db_;
};

// "YYYY-MM-DD HH:MM:SS" of the local time now.
std::string localNowText();

}  // namespace patrol_test
