' A script client of Korvelin against the running stand-in host: Excute with pick, sign and split
' on the bundled example, the result document saved for the comparison with the command line's.
' Usage: cscript excute_example.vbs DRAWING CONFIG SIGN-LIST RESULT-FILE
' Prints "N passed, N failed" last.
Option Explicit
Dim passed, failed
passed = 0
failed = 0

Sub Check(condition, what)
  If condition Then
    passed = passed + 1
  Else
    failed = failed + 1
    WScript.Echo "FAILED: " & what
  End If
End Sub

' MSXML ends a document's text with a line break.
Function WithoutLastLineBreak(text)
  WithoutLastLineBreak = text
  If Right(text, 2) = vbCrLf Then WithoutLastLineBreak = Left(text, Len(text) - 2)
End Function

Dim args, fso, signXml, picker, result
Set args = WScript.Arguments
Set fso = CreateObject("Scripting.FileSystemObject")
signXml = fso.OpenTextFile(args(2), 1).ReadAll()

Set picker = CreateObject("Korvelin.Picker")
Set result = picker.Excute(args(0), args(1), True, True, True, signXml)
Check Not picker.HasErr, "the run records no failure: " & picker.ErrDescription
Check Not (result Is Nothing), "Excute returns the result document"
If Not (result Is Nothing) Then
  Check result.documentElement.nodeName = "PickResult", "the result is a PickResult"
  Check result.selectNodes("/PickResult/Frame").length = 2, "both frames of the example are in it"
  Check WithoutLastLineBreak(result.xml) = picker.GetResult(), "GetResult is the returned document's text"
  result.save args(3)
End If

WScript.Echo CStr(passed) & " passed, " & CStr(failed) & " failed"
