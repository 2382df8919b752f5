' A script client of Korvelin against the running stand-in host: Excute with pick, sign and split
' on the bundled example, the result document saved for the comparison with the command line's;
' then a run on a missing drawing, whose failure inside the host reaches the client.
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

' A failure inside the host crosses back with the member that failed and the host's reason.
Dim missing
missing = fso.BuildPath(fso.GetParentFolderName(args(0)), "nowhere.dxf")
Set result = picker.Excute(missing, args(1), True, False, False, "")
Check result Is Nothing, "Excute on a missing drawing returns nothing"
Check picker.HasErr, "Excute on a missing drawing sets HasErr"
Check InStr(picker.ErrDescription, "AcadDocuments.Open") > 0 And _
      InStr(picker.ErrDescription, "nowhere.dxf") > 0, _
      "the description names the member and the drawing: " & picker.ErrDescription

WScript.Echo CStr(passed) & " passed, " & CStr(failed) & " failed"
