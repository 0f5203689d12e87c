' Every class of zentu.dll created by its ProgID through the system's COM
' runtime, and what a script sees of the automation rules: conversions of the
' number types VBScript sends, errors in Err.Number, by-reference arguments,
' objects handed back and forth. Needs no controller.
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

' ProgID and a member every object of the class answers.
Dim classes
classes = Array( _
  Array("Zentu.AccessControl.Com", "GetAvailablePorts"), _
  Array("Zentu.AccessControl.ComDb", "CurrentState"), _
  Array("Zentu.AccessControl.Udp", "ReadVersion"), _
  Array("Zentu.AccessControl.UdpDb", "CurrentState"), _
  Array("Zentu.AccessControl.Controller", "ServerPort"), _
  Array("Zentu.AccessControl.Door", "DoorNo"), _
  Array("Zentu.AccessControl.Employee", "CardNo"), _
  Array("Zentu.AccessControl.Holiday", "No"), _
  Array("Zentu.AccessControl.Permissions", "No"), _
  Array("Zentu.AccessControl.Record", "CardNo"), _
  Array("Zentu.AccessControl.TimeScale", "No"), _
  Array("Zentu.Attendance", "State"), _
  Array("Zentu.DateTime", "Year"), _
  Array("Zentu.DateTimeWeek", "Week"), _
  Array("Zentu.Patrol", "CurrentState"))

' Reads one member by name (Wine's VBScript has no Eval).
Function ReadMember(o, name)
  Select Case name
    Case "GetAvailablePorts": ReadMember = o.GetAvailablePorts()
    Case "CurrentState": ReadMember = o.CurrentState
    Case "ReadVersion": ReadMember = o.ReadVersion(1)   ' not connected: the failure value, no error
    Case "ServerPort": ReadMember = o.ServerPort
    Case "DoorNo": ReadMember = o.DoorNo
    Case "CardNo": ReadMember = o.CardNo
    Case "No": ReadMember = o.No
    Case "State": ReadMember = o.State
    Case "Year": ReadMember = o.Year
    Case "Week": ReadMember = o.Week
  End Select
End Function

Dim entry, o, value
For Each entry In classes
  Set o = Nothing
  On Error Resume Next
  Set o = CreateObject(entry(0))
  Check Err.Number = 0 And Not o Is Nothing, "CreateObject " & entry(0) & " (error " & Err.Number & ")"
  Err.Clear
  value = ReadMember(o, entry(1))
  Check Err.Number = 0, entry(0) & "." & entry(1) & " answers (error " & Err.Number & ")"
  Err.Clear
  On Error GoTo 0
Next

On Error Resume Next
Set o = CreateObject("Zentu.NoSuchClass")
Check Err.Number <> 0, "an unknown ProgID fails"
Err.Clear
On Error GoTo 0

' Number types that VBScript sends as they are: Byte, Single, Currency, Integer, Long, Double, text.
Dim clock
Set clock = CreateObject("Zentu.DateTimeWeek")
clock.Year = CByte(26)
clock.Month = CSng(3)
clock.Day = CCur(5)
clock.Hour = CInt(8)
clock.Minute = CLng(7)
clock.Second = CDbl(9)
clock.Week = "5"
Check clock.Year = 26 And clock.Month = 3 And clock.Day = 5, "Byte, Single and Currency arguments: " & clock.Year & "-" & clock.Month & "-" & clock.Day
Check clock.Hour = 8 And clock.Minute = 7 And clock.Second = 9 And clock.Week = 5, "Integer, Long, Double and text arguments"

' Card numbers are unsigned 32-bit, a Double to scripts.
Dim holder
Set holder = CreateObject("Zentu.AccessControl.Employee")
holder.CardNo = 3000123456
Check holder.CardNo = 3000123456, "a card number above 2^31 reads back: " & holder.CardNo

' Errors arrive in Err.Number, and a refused write changes nothing.
Dim patrol, before, code
Set patrol = CreateObject("Zentu.Patrol")
before = patrol.CurrentState
On Error Resume Next
patrol.CurrentState = 5
code = Err.Number : Err.Clear
On Error GoTo 0
Check code = 383 And patrol.CurrentState = before, "writing a read-only property fails (" & code & ") and changes nothing"

' The numbers VBScript reports for the automation errors the server returns:
' 13 DISP_E_TYPEMISMATCH, 6 DISP_E_OVERFLOW, 450 DISP_E_BADPARAMCOUNT,
' 438 DISP_E_UNKNOWNNAME, 383 the read-only property error (0x800A017F).
Dim dev, errors(5)
Set dev = CreateObject("Zentu.AccessControl.Udp")
On Error Resume Next
clock.Year = "x"
errors(0) = Err.Number : Err.Clear
clock.Year = 70000
errors(1) = Err.Number : Err.Clear
dev.ReadVersion
errors(2) = Err.Number : Err.Clear
dev.ReadVersion 1, 2
errors(3) = Err.Number : Err.Clear
dev.NoSuchMember 1
errors(4) = Err.Number : Err.Clear
dev.UpdateTime "x", clock
errors(5) = Err.Number : Err.Clear
On Error GoTo 0
Check errors(0) = 13, "text that is no number: type mismatch (" & errors(0) & ")"
Check errors(1) = 6, "70000 for a short: overflow (" & errors(1) & ")"
Check errors(2) = 450, "a missing argument: wrong number of arguments (" & errors(2) & ")"
Check errors(3) = 450, "an extra argument: wrong number of arguments (" & errors(3) & ")"
Check errors(4) = 438, "an unknown member name (" & errors(4) & ")"
Check errors(5) = 13, "text for a long argument (" & errors(5) & ")"
Check clock.Year = 26, "a refused write leaves the value"

' Objects of another server are not ours: a device takes them as no object at all.
Dim foreign
Set foreign = CreateObject("Scripting.Dictionary")
Check dev.UpdateTime(1, foreign) = False, "a foreign object is refused without an error"

' By-reference arguments: only VARIANT* members write back.
Dim add, dele, address
add = 17 : dele = 18 : address = 1
Check dev.ReadAddDel(address, 1, add, dele) = False, "ReadAddDel without a link fails"
Check CDbl(add) = 0 And CDbl(dele) = 0, "ReadAddDel writes its counters back through the references: " & add & "," & dele
Check address = 1, "a by-value argument keeps the caller's variable"

' Objects made by the script are passed back and recognised.
Dim clock2
Set clock2 = clock
Check clock2 Is clock, "two references to one object are the same object"

WScript.Echo passed & " passed, " & failed & " failed"
