' The main form in VBScript: the same form as the DelphiScript sample, its events
' bound by the handler names the form stores, its controls reached by name.
Dim Count

Sub MainFormCreate(Sender)
  Dim Files, Demo
  Count = 0
  Label2.Caption = "Type your name and press Greet."
  ' A file "demo.txt" beside the project plays the user's part: one name, one click, done.
  Set Files = CreateObject("Scripting.FileSystemObject")
  If Files.FileExists("demo.txt") Then
    Set Demo = Files.OpenTextFile("demo.txt")
    Edit1.Text = Demo.ReadLine
    Demo.Close
    Timer1.Enabled = True
  End If
End Sub

Sub Button1Click(Sender)
  Dim Greeting
  Count = Count + 1
  Greeting = "Hello, " & Edit1.Text & "!"
  Label2.Caption = Greeting
  MsgBox Label2.Caption, vbInformation, "Hello"
End Sub

Sub Timer1Timer(Sender)
  Timer1.Enabled = False
  Button1Click Button1
  ' Closing the main form ends the application.
  MainForm.Release
End Sub
