' A serial controller kept in step with the management database by
' Zentu.AccessControl.ComDb, and its access records collected into it (the
' VBScript twin of examples/python/sync.py, without the database edits).
' Controller 10002 of the sample database is on COM1 at 9600 baud.
'   cscript //nologo sync.vbs "Provider=SQLite;Data Source=C:\zentu\zentu.db"
Option Explicit
' Pauses between polls: a device object's Sleep (WScript.Sleep does the same on
' Windows; Wine's cscript lacks it).
Dim pause
Set pause = CreateObject("Zentu.AccessControl.Udp")
Const CODING = 10002   ' the controller's coding in MJ_HARDWARE_MJKZQCS

Dim engine
Set engine = CreateObject("Zentu.AccessControl.ComDb")
engine.ConnectionString = WScript.Arguments(0)

' Waits for the job just started (job methods return at once).
Sub WaitForJob(what)
  Dim state, deadline
  deadline = Timer + 120
  Do
    state = engine.CurrentState
    If state = 1000 Or state < 0 Or Timer > deadline Then Exit Do
    pause.Sleep 100
  Loop
  WScript.Echo what & ": state " & state & ", controller " & engine.CurrentMachine
  If state <> 1000 Then
    WScript.Echo "FAILED: " & what & " ended with state " & state
    WScript.Quit 1
  End If
End Sub

engine.RedownAll CODING   ' clears the six files and downloads them
WaitForJob "RedownAll"
engine.UpdateAll CODING   ' only what changed since: nothing now
WaitForJob "UpdateAll"
engine.ReadRecord CODING, 1000   ' collects the stored access records
WaitForJob "ReadRecord"

' The serial port is exclusive: the engine's job has closed it again.
Dim dev
Set dev = CreateObject("Zentu.AccessControl.Com")
If dev.Connect(0, 9600) Then
  WScript.Echo "the controller holds " & dev.ReadRecordCount(CODING Mod 100000, 1) & " card holders and " & _
    dev.ReadRecordCount(CODING Mod 100000, 7) & " unread records"
  dev.Close
End If
WScript.Echo "OK"
