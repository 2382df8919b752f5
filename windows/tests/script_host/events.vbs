' A VBScript client whose handlers see the events of one run with pick, sign and split, run by the
' script host against the running host application. Every event goes to a file, one line each,
' in the format of `korvelin run --events`; OnBeginSign assigns the sign string to its
' by-reference argument. Then the handlers' elements and the result are checked.
' Arguments: DRAWING CONFIG SIGN-LIST SIGN-STRING EVENTS RESULT; RESULT gets the result document.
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
    Host.Echo "FAILED: " & what
  End If
End Sub

Dim signString, lines, onEntry, pickElements
signString = Host.Argument(3)
lines = ""
onEntry = ""
Set pickElements = CreateObject("Scripting.Dictionary")

' An argument as `korvelin run --events` writes it: backslashes, tabs and line ends escaped.
Function Escape(text)
  Escape = Replace(Replace(Replace(Replace(text, "\", "\\"), vbTab, "\t"), vbCr, "\r"), vbLf, "\n")
End Function

Sub Record(name, arguments)
  Dim line, argument
  line = name
  For Each argument In arguments
    line = line & vbTab & Escape(CStr(argument))
  Next
  lines = lines & line & vbLf
End Sub

Sub Picker_OnBeginScan(count)
  Record "OnBeginScan", Array(count)
End Sub
Sub Picker_OnScan(count, point)
  Record "OnScan", Array(count, point)
End Sub
Sub Picker_OnEndScan()
  Record "OnEndScan", Array()
End Sub
Sub Picker_OnBeginPick(count)
  Record "OnBeginPick", Array(count)
End Sub
Sub Picker_OnPick(count, point)
  Record "OnPick", Array(count, point)
End Sub
Sub Picker_OnEndPick(props)
  Record "OnEndPick", Array(props.xml)
  Check props.parentNode.nodeName = "Pick", "OnEndPick's element is already in the frame's Pick"
  pickElements.Add pickElements.Count, props
End Sub
Sub Picker_OnBeginPickDetail(count)
  Record "OnBeginPickDetail", Array(count)
End Sub
Sub Picker_OnPickDetail(count, point)
  Record "OnPickDetail", Array(count, point)
End Sub
Sub Picker_OnEndPickDetail(props)
  Record "OnEndPickDetail", Array(props.xml)
End Sub
Sub Picker_OnBeginSign(count, newSignString)
  onEntry = onEntry & "[" & newSignString & "]"
  newSignString = signString
  Record "OnBeginSign", Array(count, newSignString)
End Sub
Sub Picker_OnSign(count, point)
  Record "OnSign", Array(count, point)
End Sub
Sub Picker_OnEndSign()
  Record "OnEndSign", Array()
End Sub
Sub Picker_OnBeginSplit(fielName)
  Record "OnBeginSplit", Array(fielName)
End Sub
Sub Picker_OnEndSplit()
  Record "OnEndSplit", Array()
End Sub

Dim fso, signXml, result, file, lastValue, element
Set fso = CreateObject("Scripting.FileSystemObject")
signXml = fso.OpenTextFile(Host.Argument(2)).ReadAll()
Set result = Picker.Excute(Host.Argument(0), Host.Argument(1), True, True, True, signXml)
Check Not result Is Nothing, "Excute returns the result document"
Check Not Picker.HasErr, "the run has no error: " & Picker.ErrDescription
Set file = fso.CreateTextFile(Host.Argument(4), True)
file.Write lines
file.Close

Check onEntry <> "" And Replace(onEntry, "[]", "") = "", _
      "the sign string is empty on entry in each frame: " & onEntry
lastValue = Mid(signString, InStrRev(signString, ",") + 1)
If Not result Is Nothing Then
  ' MSXML ends a document's text with a line break.
  Dim text
  text = result.xml
  If Right(text, 2) = vbCrLf Then text = Left(text, Len(text) - 2)
  Check text = Picker.GetResult(), "GetResult is the returned document's text"
  result.save Host.Argument(5)
  Check InStr(result.xml, "Value=""" & lastValue & """") > 0, _
        "the result holds the property of the sign string's entry"
End If
Check pickElements.Count > 0, "OnEndPick passed elements"
For Each element In pickElements.Items
  Check InStr(element.xml, "Value=""" & lastValue & """") > 0, _
        "OnEndPick's element holds what the sign step added after the event"
Next

Host.Echo CStr(passed) & " passed, " & CStr(failed) & " failed"
