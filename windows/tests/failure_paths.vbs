' The failures a script client sees without a running host: Excute returns nothing and records
' the attach failure; GetResult before any run is an automation error with its description; a
' PickConfig lookup before Init likewise. Prints "N passed, N failed" last.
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

Dim picker, result, description, number
Set picker = CreateObject("Korvelin.Picker")
Check Not picker.HasErr, "a new Picker has no error"
Check picker.ErrDescription = "", "a new Picker has no description"

On Error Resume Next
description = picker.GetResult()
number = Err.Number
description = Err.Description
On Error GoTo 0
Check number <> 0, "GetResult before a run fails"
Check InStr(description, "no result document") > 0, "GetResult's error says why: " & description
Check Not picker.HasErr, "GetResult's failure leaves HasErr false"

Set result = picker.Excute("C:\nowhere\drawing.dxf", "", True, False, False, "")
Check result Is Nothing, "Excute without a host returns nothing"
Check picker.HasErr, "Excute without a host sets HasErr"
Check InStr(picker.ErrDescription, "AutoCAD.Application") > 0, _
      "the description names the host: " & picker.ErrDescription

Dim config, frame
Set config = CreateObject("Korvelin.PickConfig")
On Error Resume Next
Set frame = config.GetFrame("A3")
number = Err.Number
description = Err.Description
On Error GoTo 0
Check number <> 0, "a lookup before Init fails"
Check Len(description) > 0, "the lookup's error has a description"

config.Init "C:\nowhere\PickConfig.xml"
Set frame = config.GetFrame("A3")
Check frame Is Nothing, "a lookup in a missing file is nothing"

WScript.Echo CStr(passed) & " passed, " & CStr(failed) & " failed"
