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
const std::wstring kNotDone = L"COM4 non è stata assegnata alla scheda: ";

std::wstring Quoted(const std::wstring& name) { return L"\"" + name + L"\""; }

std::wstring UsbText(const UsbId& id) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%04x:%04x", id.vendor & 0xFFFFU, id.product & 0xFFFFU);
  return text;
}

bool LooksLikeBoard(const PortDevice& device) {
  return LooksLikeArduino(SerialPortInfo{"", device.usb});
}

// The board to set, by its id or, given none, the only one plugged in;
// nullptr once the refusal is told.
PortDevice* ChooseBoard(const std::vector<std::wstring>& arguments, PortsDevices& ports,
                        Prompts& prompts) {
  if (arguments.size() > 1) {
    prompts.Refused(kNotDone +
                    L"il programma accetta al massimo un argomento, l'identificativo del "
                    L"dispositivo della scheda.");
    return nullptr;
  }
  if (arguments.empty()) {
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
      prompts.Refused(kNotDone +
                      L"nessuna scheda Arduino è collegata a questo computer. Collegala con il "
                      L"cavo USB e prova di nuovo.");
    } else {
      std::wstring names;
      for (const PortDevice* board : boards) {
        names += (names.empty() ? L"" : L", ") + Quoted(board->name);
      }
      prompts.Refused(kNotDone + L"sembrano schede Arduino " + names +
                      L". Lascia collegata solo quella da usare e prova di nuovo.");
    }
    return nullptr;
  }
  const std::wstring& id = arguments[0];
  if (!IsInstanceId(id)) {
    prompts.Refused(kNotDone +
                    L"l'argomento non è l'identificativo di un dispositivo, come "
                    L"USB\\VID_2341&PID_0043\\... .");
    return nullptr;
  }
  PortDevice* board = ports.Find(id);
  if (board == nullptr) {
    const std::wstring other = PresentDeviceName(id);
    prompts.Refused(kNotDone + (other.empty()
                                    ? L"il dispositivo " + id +
                                          L" non è collegato a questo computer. Collega la "
                                          L"scheda e prova di nuovo."
                                    : Quoted(other) + L" (" + id + L") non è una porta seriale."));
    return nullptr;
  }
  if (!LooksLikeBoard(*board)) {
    prompts.Refused(kNotDone + Quoted(board->name) + L" non sembra una scheda Arduino" +
                    (board->usb ? L" (USB " + UsbText(*board->usb) + L")" : L"") +
                    L": questo programma assegna COM4 solo a una scheda Arduino o compatibile.");
    return nullptr;
  }
  return board;
}

// The board's name as the user knows it, quoted: "\"Arduino Uno\"", without
// the number that Device Manager adds to it, which is about to change.
std::wstring BoardName(const PortDevice& board) {
  std::wstring name = board.name;
  const std::wstring suffix = L" (" + board.portName + L")";
  if (!board.portName.empty() && name.size() > suffix.size() &&
      SameName(name.substr(name.size() - suffix.size()), suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return Quoted(name);
}

// How to give the device that holds COM4 another number, as Device Manager
// names its screens.
std::wstring OtherNumberSteps(const PortHolder& holder) {
  const std::wstring open =
      L"1. Apri Gestione dispositivi: premi i tasti Windows e R insieme, scrivi devmgmt.msc e "
      L"premi Invio.\n";
  if (!holder.isPort) {
    return L"Per assegnare a quel dispositivo un altro numero:\n" + open + L"2. Apri " +
           (holder.className.empty() ? L"il suo gruppo"
                                     : L"il gruppo " + Quoted(holder.className)) +
           L", fai clic con il tasto destro su " + Quoted(holder.name) +
           L" e scegli \"Proprietà\".\n3. Cerca nelle sue impostazioni il numero della porta COM e "
           L"scegline uno libero, diverso da COM4. Se non lo trovi, scollega il dispositivo.\n4. "
           L"Prova di nuovo \"Assegna COM4 alla scheda\".";
  }
  return L"Per assegnare a quel dispositivo un altro numero:\n" + open +
         L"2. Apri il gruppo \"Porte (COM e LPT)\", fai clic con il tasto destro su " +
         Quoted(holder.name) +
         L" e scegli \"Proprietà\".\n3. Apri la scheda \"Impostazioni della porta\" e fai clic "
         L"su \"Avanzate...\".\n4. In \"Numero porta COM\" scegli un numero libero, diverso da "
         L"COM4, e fai clic su \"OK\" in entrambe le finestre.\n5. Prova di nuovo \"Assegna COM4 "
         L"alla scheda\".";
}

// Whether COM4 may be taken: never from a device plugged in, of any class,
// and from one that is not only once the user agrees; reserved tells
// whether it was.
Status MayTakeCom4(const PortDevice& board, PortNumberSteps& steps, Prompts& prompts,
                   bool& reserved) {
  if (const std::optional<PortHolder> holder = PresentHolderOf(kCom4Name, board.id)) {
    prompts.Refused(kNotDone + L"è già usata dal dispositivo " + Quoted(holder->name) +
                    L", collegato a questo computer. Assegnagli un altro numero, o scollegalo, e "
                    L"prova di nuovo.\n\n" +
                    OtherNumberSteps(*holder));
    return kRefused;
  }
  reserved = steps.InUse(kCom4);
  if (reserved &&
      !prompts.Ask(L"COM4 è riservata a un dispositivo che ora non è collegato. Se la assegni "
                   L"alla scheda " +
                   BoardName(board) +
                   L", quel dispositivo avrà un altro numero quando lo ricollegherai.\n\nVuoi "
                   L"assegnare COM4 alla scheda?")) {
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

Status Run(const std::vector<std::wstring>& arguments, PortNumberSteps& steps, Prompts& prompts) {
  PortsDevices ports;
  PortDevice* board = ChooseBoard(arguments, ports, prompts);
  if (board == nullptr) {
    return kRefused;
  }
  if (SameName(board->portName, kCom4Name)) {
    prompts.Done(L"La scheda " + BoardName(*board) +
                 L" è già sulla porta COM4: Brenvale può usarla, e ora si riavvia da solo.");
    return kReady;
  }
  bool reserved = false;
  if (const Status may = MayTakeCom4(*board, steps, prompts, reserved); may != kReady) {
    return may;
  }
  const std::wstring boardText = L"la scheda " + BoardName(*board);
  const std::wstring oldName = board->portName;
  const unsigned old = ComPortNumber(oldName);
  WriteCom4(*board, ports, steps, reserved);
  if (old != 0 && old != kCom4) {
    try {
      steps.Release(old);
    } catch (const SetupFailure&) {  // NOLINT(bugprone-empty-catch)
      // Nothing to undo or to tell: the old number only stays reserved, as
      // for a board unplugged.
    }
  }
  const std::wstring before = oldName.empty() ? L"" : L" (prima era " + oldName + L")";
  if (!steps.Restart(ports.set(), board->data, kCom4)) {
    prompts.Done(L"Fatto: " + boardText + L" avrà la porta COM4" + before +
                 L" quando la ricolleghi. Scollega la scheda, ricollegala e avvia di nuovo "
                 L"Brenvale.");
    return kReplugBoard;
  }
  prompts.Done(L"Fatto: " + boardText + L" ora è sulla porta COM4" + before +
               L". Brenvale si riavvia da solo e la usa.");
  return kReady;
}

}  // namespace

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
    prompts.Refused(L"Non è stato possibile assegnare COM4 alla scheda: " +
                    WideFromUtf8(failure.what()) + L".");
    return kRefused;
  }
}

}  // namespace brenvale::com4_setup
