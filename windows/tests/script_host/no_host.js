// A JScript client in the script host without a running host application: the Picker's events
// are connected, yet a run that cannot attach calls no handler; GetResult before any run throws
// an error whose message says why. Prints "N passed, N failed" last.
var passed = 0, failed = 0;
function check(condition, what) {
  if (condition) {
    passed++;
  } else {
    failed++;
    Host.Echo("FAILED: " + what);
  }
}

var handled = [];
function Picker_OnBeginScan(count) { handled.push("OnBeginScan"); }
function Picker_OnEndScan() { handled.push("OnEndScan"); }

var message = "", number = 0;
try {
  Picker.GetResult();
} catch (e) {
  number = e.number;
  message = e.message;
}
check(number != 0, "GetResult before a run throws");
check(message.indexOf("no result document") >= 0, "its message says why: " + message);
check(!Picker.HasErr, "GetResult's failure leaves HasErr false");

var result = Picker.Excute("C:\\nowhere\\drawing.dxf", "", true, true, true, "");
check(result === null, "Excute without a host returns nothing");
check(Picker.HasErr, "Excute without a host sets HasErr");
check(Picker.ErrDescription.indexOf("AutoCAD.Application") >= 0,
      "the description names the host: " + Picker.ErrDescription);
check(handled.length == 0, "no handler is called: " + handled.join(" "));

Host.Echo(passed + " passed, " + failed + " failed");
