' The main form in VBScript: the same form as the DelphiScript sample, its events
' bound by the handler names the form stores, its controls reached by name.
Dim Count

Sub MainFormCreate(Sender)
  Count = 0
  Label2.Caption = "Type your name and press Greet."
  ' Without a person at the desk the sample greets "World" by itself and closes.
  Edit1.Text = "World"
  Timer1.Enabled = True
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
