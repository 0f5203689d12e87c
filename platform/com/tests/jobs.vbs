' The engines through zentu.dll on a database made by the Linux zentu-db:
' a download (UpdateAll) and a record collection (ReadRecord) with
' Zentu.AccessControl.UdpDb against the simulated controller 10001 on
' 127.0.0.1:4000, an attendance run of each kind and a patrol run. The test
' harness compares the database afterwards with the one the Linux build
' leaves after the same jobs (jobs.py).
'   cscript jobs.vbs CONNECTION-STRING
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

' Wine's cscript has no WScript.Sleep: a device object's Sleep pauses instead.
Dim pause
Set pause = CreateObject("Zentu.AccessControl.Udp")

' Polls an engine's state property until it is final or negative; gives up
' after two minutes. (Wine's VBScript has no Eval: the property is chosen here.)
Function WaitFor(obj, member, final)
  Dim deadline, state
  deadline = Timer + 120
  Do
    Select Case member
      Case "CurrentState": state = obj.CurrentState
      Case "State": state = obj.State
    End Select
    If state = final Or state < 0 Or Timer > deadline Then Exit Do
    pause.Sleep 100
  Loop
  WaitFor = state
End Function

Const CODING = 10001
Dim cs, engine
cs = WScript.Arguments(0)
Set engine = CreateObject("Zentu.AccessControl.UdpDb")
engine.ConnectionString = cs
engine.UpdateAll CODING
Check WaitFor(engine, "CurrentState", 1000) = 1000, "UpdateAll ends with 1000 (" & engine.CurrentState & ")"
engine.ReadRecord CODING, 100
Check WaitFor(engine, "CurrentState", 1000) = 1000, "ReadRecord ends with 1000 (" & engine.CurrentState & ")"
Check engine.CurrentMachine > 0, "CurrentMachine names the controller"

Dim att
Set att = CreateObject("Zentu.Attendance")
att.ConnectionString = cs
' Dates as VBScript dates: the bridge hands them over as "YYYY-MM-DD".
att.NormalTreatment "", "", 1, #2026-03-02#, #2026-03-08#, 1
Check WaitFor(att, "State", 1000) = 1000, "NormalTreatment ends with 1000"
att.ReverseTreatment "", "", 2, "2026-03-02", "2026-03-08"
Check WaitFor(att, "State", 1000) = 1000, "ReverseTreatment ends with 1000"

Dim patrol
Set patrol = CreateObject("Zentu.Patrol")
patrol.ConnectionString = cs
patrol.Treatment 0, 0, "2026-03-02", "2026-03-08"
Check WaitFor(patrol, "CurrentState", -1) = -1, "the patrol run ends with -1"

WScript.Echo passed & " passed, " & failed & " failed"
