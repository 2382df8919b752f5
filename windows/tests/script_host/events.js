// A JScript client whose handlers see the events of one run with pick, sign and split, run by the
// script host against the running host application. Every event goes to a file, one line each,
// in the format of `korvelin run --events`. JScript cannot assign an argument: OnBeginSign
// returns the sign string, and the host writes it into the by-reference argument. Then the
// handlers' elements and the result are checked.
// Arguments: DRAWING CONFIG SIGN-LIST SIGN-STRING EVENTS RESULT; RESULT gets the result document.
// Prints "N passed, N failed" last.
var passed = 0, failed = 0;
function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    Host.Echo("FAILED: " + what);
  }
}

var signString = Host.Argument(3);
var lines = [], onEntry = [], pickElements = [];

// An argument as `korvelin run --events` writes it: backslashes, tabs and line ends escaped.
function escapeArgument(text) {
  return String(text).replace(/\\/g, "\\\\").replace(/\t/g, "\\t").replace(/\r/g, "\\r")
      .replace(/\n/g, "\\n");
}

function record(name, args) {
  var line = name;
  for (var i = 0; i < args.length; i++) line += "\t" + escapeArgument(args[i]);
  lines.push(line);
}

function Picker_OnBeginScan(count) { record("OnBeginScan", [count]); }
function Picker_OnScan(count, point) { record("OnScan", [count, point]); }
function Picker_OnEndScan() { record("OnEndScan", []); }
function Picker_OnBeginPick(count) { record("OnBeginPick", [count]); }
function Picker_OnPick(count, point) { record("OnPick", [count, point]); }
function Picker_OnEndPick(props) {
  record("OnEndPick", [props.xml]);
  check(props.parentNode.nodeName == "Pick", "OnEndPick's element is already in the frame's Pick");
  pickElements.push(props);
}
function Picker_OnBeginPickDetail(count) { record("OnBeginPickDetail", [count]); }
function Picker_OnPickDetail(count, point) { record("OnPickDetail", [count, point]); }
function Picker_OnEndPickDetail(props) { record("OnEndPickDetail", [props.xml]); }
function Picker_OnBeginSign(count, newSignString) {
  onEntry.push("[" + newSignString + "]");
  record("OnBeginSign", [count, signString]);
  return signString;
}
function Picker_OnSign(count, point) { record("OnSign", [count, point]); }
function Picker_OnEndSign() { record("OnEndSign", []); }
function Picker_OnBeginSplit(fielName) { record("OnBeginSplit", [fielName]); }
function Picker_OnEndSplit() { record("OnEndSplit", []); }

var fso = new ActiveXObject("Scripting.FileSystemObject");
var signXml = fso.OpenTextFile(Host.Argument(2)).ReadAll();
var result = Picker.Excute(Host.Argument(0), Host.Argument(1), true, true, true, signXml);
check(result !== null, "Excute returns the result document");
check(!Picker.HasErr, "the run has no error: " + Picker.ErrDescription);
var file = fso.CreateTextFile(Host.Argument(4), true);
file.Write(lines.join("\n") + "\n");
file.Close();

check(onEntry.length > 0 && onEntry.join("").replace(/\[\]/g, "") == "",
      "the sign string is empty on entry in each frame: " + onEntry.join(""));
var lastValue = signString.substring(signString.lastIndexOf(",") + 1);
if (result !== null) {
  // MSXML ends a document's text with a line break.
  check(result.xml.replace(/\r\n$/, "") == Picker.GetResult(),
        "GetResult is the returned document's text");
  result.save(Host.Argument(5));
  check(result.xml.indexOf('Value="' + lastValue + '"') >= 0,
        "the result holds the property of the sign string's entry");
}
check(pickElements.length > 0, "OnEndPick passed elements");
for (var i = 0; i < pickElements.length; i++) {
  check(pickElements[i].xml.indexOf('Value="' + lastValue + '"') >= 0,
        "OnEndPick's element holds what the sign step added after the event");
}

Host.Echo(passed + " passed, " + failed + " failed");
