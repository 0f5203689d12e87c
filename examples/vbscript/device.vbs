' One controller, driven directly with Zentu.AccessControl.Udp (the VBScript
' twin of examples/python/device.py): sets and reads the clock, adds a card
' holder and reads it back, reads the stored access records and acknowledges
' them, then removes the card holder again.
'   cscript //nologo device.vbs [HOST PORT]     (default 127.0.0.1 4000)
Option Explicit
Const ADDRESS = 10001      ' the controller address: the last five digits of its coding
Const CARD = 3000123456    ' card numbers are unsigned 32-bit, a Double in VBScript

Sub Check(ok, what)
  If Not ok Then
    WScript.Echo "FAILED: " & what
    WScript.Quit 1
  End If
End Sub

Dim host, port
host = "127.0.0.1" : port = 4000
If WScript.Arguments.Count >= 2 Then host = WScript.Arguments(0) : port = CLng(WScript.Arguments(1))

Dim dev, version
Set dev = CreateObject("Zentu.AccessControl.Udp")
WScript.Echo "connecting to the controller at " & host & ":" & port
' Local port 0: any free port. Failures are results, never errors.
Check dev.Connect(host, port, "127.0.0.1", 0), "Connect failed"
version = dev.ReadVersion(ADDRESS)
Check version >= 0, "the controller does not answer ReadVersion"
WScript.Echo "controller version " & version

' The clock: a Zentu.DateTimeWeek carries year within the century .. weekday.
Dim clock, now
Set clock = CreateObject("Zentu.DateTimeWeek")
clock.Year = 2026 : clock.Month = 3 : clock.Day = 5   ' Year keeps two digits: 26
clock.Hour = 8 : clock.Minute = 7 : clock.Second = 9
clock.Week = 5   ' Thursday (Sunday = 1)
Check dev.UpdateTime(ADDRESS, clock), "UpdateTime failed"
Set now = dev.ReadTime(ADDRESS)   ' Nothing when the command fails
Check Not now Is Nothing, "ReadTime failed"
WScript.Echo "clock set to 20" & Right("0" & now.Year, 2) & "-" & now.Month & "-" & now.Day & " " & _
  now.Hour & ":" & now.Minute & ":" & now.Second & ", weekday " & now.Week

' A card holder: file type 1 takes a Zentu.AccessControl.Employee.
Dim holder, count, i, entry, found
Set holder = CreateObject("Zentu.AccessControl.Employee")
holder.CardNo = CARD
holder.Password = 1234
holder.TimeScaleNo = 1
holder.PermissionNo = 2
Check dev.AddRecord(ADDRESS, 1, holder), "AddRecord failed"
count = dev.ReadRecordCount(ADDRESS, 1)
Check count > 0, "ReadRecordCount of the card holders failed"
WScript.Echo "added card " & CARD & "; the controller holds " & count & " card holder(s)"
found = False
For i = 0 To count - 1
  Set entry = dev.ReadData(ADDRESS, 1, i)   ' the device's own object, refilled by each read
  Check Not entry Is Nothing, "ReadData " & i & " failed"
  If entry.CardNo = CARD Then
    WScript.Echo "read back at index " & i & ": card " & entry.CardNo & ", password " & entry.Password & _
      ", time scale " & entry.TimeScaleNo & ", permission " & entry.PermissionNo
    found = True
    Exit For
  End If
Next
Check found, "card " & CARD & " is not on the controller"

' By-reference outputs: the counters land in the script's variables.
Dim add, dele
Check dev.ReadAddDel(ADDRESS, 1, add, dele), "ReadAddDel failed"
' They are unsigned 32-bit numbers: VBScript prints them; CDbl(add) computes with them.
WScript.Echo "card holder counters: add " & add & ", delete " & dele

' Access records: count the unread ones, read them (at most 20 per call).
Dim unread, fields, records
unread = dev.ReadRecordCount(ADDRESS, 7)
Check unread >= 0, "ReadRecordCount of the records failed"
WScript.Echo unread & " unread access record(s)"
If unread > 0 Then
  fields = Split(dev.ReadRecord(ADDRESS, IIf(unread > 20, 20, unread), 0), ",")
  records = (UBound(fields)) \ 4
  For i = 0 To records - 1
    WScript.Echo "  card " & fields(4 * i) & " door " & fields(4 * i + 1) & " status " & fields(4 * i + 2) & _
      " at " & fields(4 * i + 3)
  Next
  ' Acknowledging moves the controller's read pointer past them.
  Check dev.WriteReadCount(ADDRESS, 7, records), "WriteReadCount failed"
  WScript.Echo "acknowledged; " & dev.ReadRecordCount(ADDRESS, 7) & " unread left"
End If

Check dev.DeleteRecord(ADDRESS, 1, Array(CARD)), "DeleteRecord failed"
WScript.Echo "deleted card " & CARD & "; " & dev.ReadRecordCount(ADDRESS, 1) & " card holder(s) left"
dev.Close
WScript.Echo "OK"

Function IIf(condition, a, b)
  If condition Then IIf = a Else IIf = b
End Function
