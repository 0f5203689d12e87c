' A conversation with one controller through zentu.dll: clock, version,
' counters, card holders, access records, by-reference outputs, arrays and
' returned objects. Lines starting with "= " are the conversation's results,
' compared by the test harness with the same conversation run on Linux
' (controller.py).
'   cscript controller.vbs udp HOST PORT     Zentu.AccessControl.Udp
'   cscript controller.vbs com INDEX         Zentu.AccessControl.Com (INDEX 0 is COM1)
Option Explicit
Dim passed, failed
passed = 0 : failed = 0
Sub Check(ok, what)
  If ok Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & what
  End If
End Sub
Sub Result(text)
  WScript.Echo "= " & text
End Sub

Const ADDRESS = 10001
Dim args, dev, connected
Set args = WScript.Arguments
If args(0) = "udp" Then
  Set dev = CreateObject("Zentu.AccessControl.Udp")
  connected = dev.Connect(args(1), CLng(args(2)), "127.0.0.1", 0)
Else
  Set dev = CreateObject("Zentu.AccessControl.Com")
  Result "ports " & dev.GetAvailablePorts()
  connected = dev.Connect(CInt(args(1)), 9600)
End If
Check connected, "Connect"

Dim version
version = dev.ReadVersion(ADDRESS)
Check version >= 0, "ReadVersion"
Result "version " & version

Dim clock, now1, now2
Set clock = CreateObject("Zentu.DateTimeWeek")
clock.Year = 2026 : clock.Month = 3 : clock.Day = 5
clock.Hour = 8 : clock.Minute = 7 : clock.Second = 9 : clock.Week = 5
Check dev.UpdateTime(ADDRESS, clock), "UpdateTime with the script's own object"
Set now1 = dev.ReadTime(ADDRESS)
Set now2 = dev.ReadTime(ADDRESS)
Check Not now1 Is Nothing, "ReadTime"
Check now1 Is now2, "the device's own clock object is one object, whichever call returned it"
Result "clock " & now1.Year & "-" & now1.Month & "-" & now1.Day & " " & now1.Hour & ":" & now1.Minute & " week " & now1.Week

Dim holder, count, i, entry, found
Set holder = CreateObject("Zentu.AccessControl.Employee")
holder.CardNo = 3000123456
holder.Password = 1234
holder.TimeScaleNo = 1
holder.PermissionNo = 2
Check dev.AddRecord(ADDRESS, 1, holder), "AddRecord of a card holder"
count = dev.ReadRecordCount(ADDRESS, 1)
Check count > 0, "ReadRecordCount of the card holders"
found = False
For i = 0 To count - 1
  Set entry = dev.ReadData(ADDRESS, 1, i)
  If entry.CardNo = 3000123456 Then
    found = True
    Result "holder " & entry.CardNo & " password " & entry.Password & " scale " & entry.TimeScaleNo & " permission " & entry.PermissionNo
  End If
Next
Check found, "the card holder reads back"

Dim add, dele
add = Empty : dele = Empty
Check dev.ReadAddDel(ADDRESS, 1, add, dele), "ReadAddDel"
Result "counters " & add & " " & dele
Check VarType(add) = 19 And VarType(dele) = 19, "the counters arrive as unsigned 32-bit numbers"
' VBScript prints unsigned numbers but computes only with its own types.
Check dev.WriteAddDel(ADDRESS, 1, CDbl(add) + 1, dele), "WriteAddDel"
Check dev.ReadAddDel(ADDRESS, 1, add, dele) And CDbl(add) > 0, "ReadAddDel after WriteAddDel"
Result "counters " & add & " " & dele

Dim state, newest
state = Empty
Set newest = dev.ReadState(ADDRESS, state)
Check Not newest Is Nothing, "ReadState"
Result "state " & state & " newest card " & newest.CardNo & " door " & newest.DoorNo

Dim unread, records
unread = dev.ReadRecordCount(ADDRESS, 7)
Check unread >= 0, "ReadRecordCount of the access records"
Result "unread " & unread
records = dev.ReadRecord(ADDRESS, 20, 0)
Check Len(records) > 0, "ReadRecord"
Result "records " & records
Check dev.WriteReadCount(ADDRESS, 7, 2), "WriteReadCount"
Result "unread " & dev.ReadRecordCount(ADDRESS, 7)

' Keys as a VBScript array (a SAFEARRAY of VARIANTs), numbers and texts mixed.
Check dev.DeleteRecord(ADDRESS, 1, Array(3000123456, "1000011")), "DeleteRecord with an array of keys"
Result "holders after delete " & dev.ReadRecordCount(ADDRESS, 1)
Check dev.OpenDoor(ADDRESS, 1), "OpenDoor"

dev.Close
Check dev.ReadVersion(ADDRESS) = -1, "a command after Close fails with its failure value"

WScript.Echo passed & " passed, " & failed & " failed"
