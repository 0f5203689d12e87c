// zentu.dll from JScript: every ProgID, property reads and writes, method
// calls, numbers above 2^31 (JScript sends them as doubles) and errors as
// exceptions. JScript passes no argument by reference.
var passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else { failed++; WScript.Echo("FAILED: " + what); }
}

var progIds = ["Zentu.AccessControl.Com", "Zentu.AccessControl.ComDb", "Zentu.AccessControl.Udp",
               "Zentu.AccessControl.UdpDb", "Zentu.AccessControl.Controller", "Zentu.AccessControl.Door",
               "Zentu.AccessControl.Employee", "Zentu.AccessControl.Holiday", "Zentu.AccessControl.Permissions",
               "Zentu.AccessControl.Record", "Zentu.AccessControl.TimeScale", "Zentu.Attendance",
               "Zentu.DateTime", "Zentu.DateTimeWeek", "Zentu.Patrol"];
for (var i = 0; i < progIds.length; i++) {
  try {
    var o = new ActiveXObject(progIds[i]);
    check(o != null, progIds[i] + " created");
  } catch (e) {
    check(false, progIds[i] + ": " + e.number + " " + e.description);
  }
}

var holder = new ActiveXObject("Zentu.AccessControl.Employee");
holder.CardNo = 4000000000;
check(holder.CardNo == 4000000000, "a card number above 2^31 reads back: " + holder.CardNo);
holder.TimeScaleNo = 3;
check(holder.TimeScaleNo == 3, "a short property reads back");

var dev = new ActiveXObject("Zentu.AccessControl.Udp");
check(dev.ReadVersion(1) == -1, "a command without a link gives its failure value");
check(dev.Connect("127.0.0.1", 70000, "127.0.0.1", 0) == false, "a port outside 0..65535 is refused");

function errorOf(f) {
  try { f(); return 0; } catch (e) { return e.number; }
}
check(errorOf(function () { dev.ReadVersion(); }) != 0, "a missing argument raises an error");
check(errorOf(function () { dev.NoSuchMember(1); }) != 0, "an unknown member raises an error");
var patrol = new ActiveXObject("Zentu.Patrol");
check(errorOf(function () { patrol.CurrentState = 5; }) != 0, "a read-only property refuses a write");
check(patrol.CurrentState == 0, "and keeps its value");

WScript.Echo(passed + " passed, " + failed + " failed");
