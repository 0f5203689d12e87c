// The classes of libzentu.so. Adding a class: its line here (with its include)
// and its library in server/CMakeLists.txt. Each module's block is compiled when
// CMake found that module's library.
#include "server/server_frame.h"

#if ZENTU_WITH_DEVICE
#include "device/access_control.h"
#include "device/value_objects.h"
#endif
#if ZENTU_WITH_SYNC
#include "sync/access_control_db_classes.h"
#endif
#if ZENTU_WITH_ATTENDANCE
#include "attendance/attendance_object.h"
#endif
#if ZENTU_WITH_PATROL
#include "patrol/patrol_object.h"
#endif

namespace zentu::server {

namespace {

const ClassEntry kClasses[] = {
#if ZENTU_WITH_DEVICE
    {&classid::AccessControlCom, &construct<device::CAccessControlCom>},
    {&classid::AccessControlUdp, &construct<device::CAccessControlUdp>},
    {&classid::ACController, &construct<device::CACController>},
    {&classid::ACDoor, &construct<device::CACDoor>},
    {&classid::ACEmployee, &construct<device::CACEmployee>},
    {&classid::ACHoliday, &construct<device::CACHoliday>},
    {&classid::ACPermissions, &construct<device::CACPermissions>},
    {&classid::ACRecord, &construct<device::CACRecord>},
    {&classid::ACTimeScale, &construct<device::CACTimeScale>},
    {&classid::DateTime, &construct<device::CDateTime>},
    {&classid::DateTimeWeek, &construct<device::CDateTimeWeek>},
#endif
#if ZENTU_WITH_SYNC
    {&classid::AccessControlComDb, &construct<sync::CAccessControlComDb>},
    {&classid::AccessControlUdpDb, &construct<sync::CAccessControlUdpDb>},
#endif
#if ZENTU_WITH_ATTENDANCE
    {&classid::Attendance, &construct<attendance::CAttendance>},
#endif
#if ZENTU_WITH_PATROL
    {&classid::Patrol, &construct<patrol::CPatrol>},
#endif
    {nullptr, nullptr},  // keeps the array valid while no module is built
};

}  // namespace

std::span<const ClassEntry> classTable() { return {kClasses, std::size(kClasses) - 1}; }

}  // namespace zentu::server
