#include "com4_setup.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "port_name.h"
#include "ports_devices.h"
#include "system_message.h"

namespace brenvale::com4_setup {
namespace {

constexpr unsigned kCom4 = 4;
const std::wstring kCom4Name = L"COM4";
const std::string kNotDone = "COM4 non è stata assegnata alla scheda: ";
// Once Brenvale has closed, how to try again.
const std::string kTryAgain = "avvia di nuovo Brenvale e premi \"Assegna COM4 alla scheda\".";
const std::string kByHand = "Assegna COM4 a mano: guida, capitolo 4.";

std::string Utf8(const std::wstring& text) { return Utf8FromWide(text); }

// A refusal: why COM4 was not set, and what to do.
PortReport NotDone(const std::string& why, const std::string& action,
                   const std::string& details = {}) {
  return {kNotDone + why, action, details};
}

std::string Quoted(const std::wstring& name) {
  std::string quoted(1, '"');
  quoted += Utf8(name);
  return quoted += '"';
}

std::string UsbText(const UsbId& id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor & 0xFFFFU, id.product & 0xFFFFU);
  return text;
}

bool LooksLikeBoard(const PortDevice& device) {
  return LooksLikeArduino(SerialPortInfo{"", device.usb});
}

// The one board plugged in, or nullptr once the refusal is told.
PortDevice* OnlyBoard(PortsDevices& ports, Prompts& prompts) {
  std::vector<PortDevice*> boards;
  for (PortDevice& device : ports.devices()) {
    if (LooksLikeBoard(device)) {
      boards.push_back(&device);
    }
  }
  if (boards.size() == 1) {
    return boards[0];
  }
  if (boards.empty()) {
    prompts.Refused(NotDone("nessuna scheda Arduino è collegata a questo computer.",
                            "Collegala con il cavo USB, poi " + kTryAgain));
    return nullptr;
  }
  std::string names;
  for (const PortDevice* board : boards) {
    names += (names.empty() ? "" : ", ") + Quoted(board->name);
  }
  prompts.Refused(NotDone("sembrano schede Arduino " + names + ".",
                          "Lascia collegata solo quella da usare, poi " + kTryAgain));
  return nullptr;
}

// The board to set, by its id or, given none, the only one plugged in;
// nullptr once the refusal is told.
PortDevice* ChooseBoard(const std::vector<std::wstring>& arguments, PortsDevices& ports,
                        Prompts& prompts) {
  if (arguments.size() > 1) {
    prompts.Refused(
        NotDone("il programma accetta al massimo un argomento, l'identificativo del "
                "dispositivo della scheda.",
                "Chiudi questo messaggio, poi " + kTryAgain));
    return nullptr;
  }
  if (arguments.empty()) {
    return OnlyBoard(ports, prompts);
  }
  const std::wstring& id = arguments[0];
  if (!IsInstanceId(id)) {
    prompts.Refused(
        NotDone("l'argomento non è l'identificativo di un dispositivo, come "
                "USB\\VID_2341&PID_0043\\... .",
                "Chiudi questo messaggio, poi " + kTryAgain));
    return nullptr;
  }
  PortDevice* board = ports.Find(id);
  if (board == nullptr) {
    const std::wstring other = PresentDeviceName(id);
    prompts.Refused(
        other.empty()
            ? NotDone("la scheda non è più collegata.", "Collegala e avvia di nuovo Brenvale.",
                      "Dispositivo: " + Utf8(id))
            : NotDone(Quoted(other) + " non è una porta seriale.",
                      "Collega la scheda Arduino, poi " + kTryAgain, "Dispositivo: " + Utf8(id)));
    return nullptr;
  }
  if (!LooksLikeBoard(*board)) {
    prompts.Refused(NotDone(Quoted(board->name) + " non sembra una scheda Arduino" +
                                (board->usb ? " (USB " + UsbText(*board->usb) + ")" : "") + ".",
                            "Collega la scheda Arduino, poi " + kTryAgain,
                            "Questo programma assegna COM4 solo a una scheda Arduino o "
                            "compatibile, che riconosce dai suoi identificativi USB."));
    return nullptr;
  }
  return board;
}

// The board's name as the user knows it, quoted: "\"Arduino Uno\"", without
// the number that Device Manager adds to it, which is about to change.
std::string BoardName(const PortDevice& board) {
  std::wstring name = board.name;
  const std::wstring suffix = L" (" + board.portName + L")";
  if (!board.portName.empty() && name.size() > suffix.size() &&
      SameName(name.substr(name.size() - suffix.size()), suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return Quoted(name);
}

// Device Manager's way to a device's port number, as its screens name them.
std::string PortNumberWay() {
  return "\"Proprietà\", \"Impostazioni della porta\", \"Avanzate...\", \"Numero porta COM\"";
}

// How to give the device that holds COM4 another number, as Device Manager
// names its screens.
std::string OtherNumberSteps(const PortHolder& holder) {
  const std::string open =
      "1. Apri Gestione dispositivi: scrivi \"Gestione dispositivi\" nel menu Start e premi "
      "Invio.\n";
  const std::string rightClick = ", fai clic con il pulsante destro del mouse su ";
  if (!holder.isPort) {
    return "Per assegnare a quel dispositivo un altro numero:\n" + open + "2. Apri " +
           (holder.className.empty() ? "il suo gruppo" : "il gruppo " + Quoted(holder.className)) +
           rightClick + Quoted(holder.name) +
           " e scegli \"Proprietà\".\n3. Cerca nelle sue impostazioni il numero della porta COM e "
           "scegline uno libero, diverso da COM4. Se non lo trovi, scollega il dispositivo.\n4. "
           "Avvia di nuovo Brenvale e premi \"Assegna COM4 alla scheda\".";
  }
  return "Per assegnare a quel dispositivo un altro numero:\n" + open +
         "2. Apri il gruppo \"Porte (COM e LPT)\"" + rightClick + Quoted(holder.name) +
         " e scegli \"Proprietà\".\n3. In alto fai clic su \"Impostazioni della porta\", poi "
         "premi \"Avanzate...\".\n4. In \"Numero porta COM\" scegli un numero libero, diverso da "
         "COM4, e premi \"OK\" in entrambe le finestre.\n5. Avvia di nuovo Brenvale e premi "
         "\"Assegna COM4 alla scheda\".";
}

// Whether COM4 may be taken: never from a device plugged in, of any class,
// and from one that is not only once the user agrees; reserved tells
// whether it was.
Status MayTakeCom4(const PortDevice& board, PortNumberSteps& steps, Prompts& prompts,
                   bool& reserved) {
  if (const std::optional<PortHolder> holder = PresentHolderOf(kCom4Name, board.id)) {
    prompts.Refused(
        NotDone("la usa il dispositivo " + Quoted(holder->name) + ", collegato a questo computer.",
                "Assegna a quel dispositivo un altro numero, o scollegalo; poi " + kTryAgain,
                OtherNumberSteps(*holder)));
    return kRefused;
  }
  reserved = steps.InUse(kCom4);
  // Its setting stays COM4: nothing here changes another device.
  if (reserved &&
      !prompts.Ask({"COM4 è riservata a un dispositivo che ora non è collegato.",
                    "Vuoi assegnare COM4 alla scheda " + BoardName(board) + "?",
                    "Quel dispositivo resta impostato su COM4: se lo ricolleghi, due porte "
                    "avranno lo stesso numero e una delle due potrebbe non funzionare. Allora "
                    "assegnagli un altro numero in Gestione dispositivi: " +
                        PortNumberWay() + "."})) {
    return kDeclined;
  }
  return kReady;
}

// Writes the board's PortName once COM4 is claimed; where that fails, COM4
// is released again, unless it was reserved before.
void WriteCom4(PortDevice& board, PortsDevices& ports, PortNumberSteps& steps, bool reserved) {
  steps.Claim(kCom4);
  try {
    ports.WritePortName(board, kCom4Name);
  } catch (const SetupFailure&) {
    if (!reserved) {
      steps.Release(kCom4);  // as it was
    }
    throw;
  }
}

// Whether COM4 names the board's own device once it has restarted: its
// physical device object, or the object that its old number named before.
bool Com4NamesTheBoard(PortNumberSteps& steps, const std::wstring& physical,
                       const std::wstring& before) {
  const std::wstring now = steps.PortTarget(kCom4Name);
  return !now.empty() && ((!physical.empty() && SameName(now, physical)) ||
                          (!before.empty() && SameName(now, before)));
}

Status Run(const std::vector<std::wstring>& arguments, PortNumberSteps& steps, Prompts& prompts) {
  PortsDevices ports;
  PortDevice* board = ChooseBoard(arguments, ports, prompts);
  if (board == nullptr) {
    return kRefused;
  }
  if (SameName(board->portName, kCom4Name)) {
    prompts.Done({"La scheda " + BoardName(*board) + " è già sulla porta COM4.",
                  "Brenvale può usarla, e ora si riavvia da solo.", ""});
    return kReady;
  }
  bool reserved = false;
  if (const Status may = MayTakeCom4(*board, steps, prompts, reserved); may != kReady) {
    return may;
  }
  const std::string boardText = "la scheda " + BoardName(*board);
  const std::wstring oldName = board->portName;
  const unsigned old = ComPortNumber(oldName);
  const std::wstring physical = ports.PhysicalDeviceObject(*board);
  const std::wstring before = oldName.empty() ? L"" : steps.PortTarget(oldName);
  WriteCom4(*board, ports, steps, reserved);
  if (old != 0 && old != kCom4) {
    try {
      steps.Release(old);
    } catch (const SetupFailure&) {  // NOLINT(bugprone-empty-catch)
      // Nothing to undo or to tell: the old number only stays reserved, as
      // for a board unplugged.
    }
  }
  const std::string was = oldName.empty() ? "" : " (prima era " + Utf8(oldName) + ")";
  if (!steps.Restart(ports.set(), board->data, kCom4) ||
      !Com4NamesTheBoard(steps, physical, before)) {
    prompts.Done({"Fatto: " + boardText + " avrà la porta COM4" + was + " quando la ricolleghi.",
                  "Scollega la scheda, ricollegala e avvia di nuovo Brenvale.", ""});
    return kReplugBoard;
  }
  prompts.Done({"Fatto: " + boardText + " ora è sulla porta COM4" + was + ".",
                "Brenvale si riavvia da solo e la usa.", ""});
  return kReady;
}

}  // namespace

PortReport FailedReport(const SetupFailure& failure) {
  // The step that failed, then the system's reason.
  const std::string what = failure.what();
  const std::size_t end = what.find('\n');
  return {"Non è stato possibile assegnare COM4 alla scheda: " + what.substr(0, end) + ".", kByHand,
          end == std::string::npos ? "" : what.substr(end + 1)};
}

bool IsInstanceId(const std::wstring& text) {
  // What Windows allows in an instance id: printable ASCII above the space,
  // but no comma; FTDI's driver, for one, joins its parts with "+".
  const auto allowed = [](wchar_t c) { return c > L' ' && c < 0x7F && c != L','; };
  return !text.empty() && text.size() < MAX_DEVICE_ID_LEN && text.front() != L'\\' &&
         text.back() != L'\\' && text.find(L'\\') != std::wstring::npos &&
         text.find(L"\\\\") == std::wstring::npos && std::all_of(text.begin(), text.end(), allowed);
}

Status SetUpCom4(const std::vector<std::wstring>& arguments, PortNumberSteps& steps,
                 Prompts& prompts) {
  try {
    return Run(arguments, steps, prompts);
  } catch (const SetupFailure& failure) {
    prompts.Refused(FailedReport(failure));
    return kRefused;
  }
}

}  // namespace brenvale::com4_setup
