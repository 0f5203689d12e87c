' The attendance and patrol engines on a management database (the VBScript
' twin of examples/python/attendance_patrol.py): fixed hours for department 1,
' shifts for department 2, then every patrol task, over one week.
'   cscript //nologo attendance_patrol.vbs "Provider=SQLite;Data Source=C:\zentu\zentu.db"
' (a database made with zentu-db init zentu.db --sample 30 --punches)
Option Explicit
' Pauses between polls: a device object's Sleep (WScript.Sleep does the same on
' Windows; Wine's cscript lacks it).
Dim pause
Set pause = CreateObject("Zentu.AccessControl.Udp")
Const FIRST = #2026-03-02#   ' dates may be VBScript dates or texts "2026-03-02"
Const LAST = #2026-03-08#

Function WaitFor(obj, member, done)
  Dim state, deadline
  deadline = Timer + 120
  Do
    Select Case member   ' the state property of the engine
      Case "State": state = obj.State
      Case "CurrentState": state = obj.CurrentState
    End Select
    If state = done Or state < 0 Or Timer > deadline Then Exit Do
    pause.Sleep 100
  Loop
  WaitFor = state
End Function

Dim cs, att, state
cs = WScript.Arguments(0)
Set att = CreateObject("Zentu.Attendance")
att.ConnectionString = cs
att.NormalTreatment "", "", 1, FIRST, LAST, 1   ' returns at once; State is 1 while the run works
state = WaitFor(att, "State", 1000)
WScript.Echo "attendance run (fixed hours, department 1): state " & state
If state <> 1000 Then WScript.Echo "FAILED" : WScript.Quit 1
att.ReverseTreatment "", "", 2, FIRST, LAST
state = WaitFor(att, "State", 1000)
WScript.Echo "attendance run (shifts, department 2): state " & state
If state <> 1000 Then WScript.Echo "FAILED" : WScript.Quit 1

Dim patrol
Set patrol = CreateObject("Zentu.Patrol")
patrol.ConnectionString = cs
patrol.Treatment 0, 0, FIRST, LAST   ' every patrol user, every day of the range
state = WaitFor(patrol, "CurrentState", -1)
WScript.Echo "patrol run: state " & state & " (ended)"
If state <> -1 Then WScript.Echo "FAILED" : WScript.Quit 1
WScript.Echo "OK"
