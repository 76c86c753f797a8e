#include "com4_setup.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "ports_devices.h"
#include "system_message.h"

namespace brenvale::com4_setup {
namespace {

constexpr unsigned kCom4 = 4;
constexpr wchar_t kCom4Name[] = L"COM4";
const std::wstring kNotDone = L"Impostazione di COM4 non eseguita: ";

std::wstring Quoted(const std::wstring& name) { return L"\"" + name + L"\""; }

std::wstring UsbText(const UsbId& id) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%04x:%04x", id.vendor & 0xFFFFU, id.product & 0xFFFFU);
  return text;
}

// The number of a name such as COM5; 0 for any other.
unsigned PortNumber(const std::wstring& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, L"COM") != 0 ||
      !std::all_of(name.begin() + 3, name.end(),
                   [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    return 0;
  }
  return static_cast<unsigned>(std::wcstoul(name.c_str() + 3, nullptr, 10));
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
                    L": questo programma dà COM4 solo a una scheda Arduino o compatibile.");
    return nullptr;
  }
  return board;
}

// Whether COM4 may be taken: never from a device plugged in, and from one
// that is not only once the user agrees; reserved tells whether it was.
Status MayTakeCom4(const PortDevice& board, PortsDevices& ports, PortNumberSteps& steps,
                   Prompts& prompts, bool& reserved) {
  for (const PortDevice& device : ports.devices()) {
    if (&device != &board && device.portName == kCom4Name) {
      prompts.Refused(kNotDone + L"COM4 è già usata da " + Quoted(device.name) +
                      L", collegato a questo computer. Scollegalo, o dagli un altro numero in "
                      L"Gestione dispositivi, e prova di nuovo.");
      return kRefused;
    }
  }
  reserved = steps.InUse(kCom4);
  if (reserved &&
      !prompts.Ask(L"COM4 è riservata a un dispositivo che ora non è collegato. Se la dai a " +
                   Quoted(board.name) +
                   L", quel dispositivo avrà un altro numero quando lo ricollegherai.\n\nDare "
                   L"COM4 alla scheda?")) {
    return kDeclined;
  }
  return kReady;
}

Status Run(const std::vector<std::wstring>& arguments, PortNumberSteps& steps, Prompts& prompts) {
  PortsDevices ports;
  PortDevice* board = ChooseBoard(arguments, ports, prompts);
  if (board == nullptr) {
    return kRefused;
  }
  if (board->portName == kCom4Name) {
    prompts.Done(Quoted(board->name) + L" è già sulla porta COM4: Brenvale può usarla.");
    return kReady;
  }
  bool reserved = false;
  if (const Status may = MayTakeCom4(*board, ports, steps, prompts, reserved); may != kReady) {
    return may;
  }
  const std::wstring name = board->name;
  const unsigned old = PortNumber(board->portName);
  steps.Claim(kCom4);
  try {
    ports.WritePortName(*board, kCom4Name);
  } catch (const SetupFailure&) {
    if (!reserved) {
      steps.Release(kCom4);  // as it was
    }
    throw;
  }
  if (old != 0 && old != kCom4) {
    try {
      steps.Release(old);
    } catch (const SetupFailure&) {  // NOLINT(bugprone-empty-catch)
      // Nothing to undo or to tell: the old number only stays reserved, as
      // for a board unplugged.
    }
  }
  if (!steps.Restart(ports.set(), board->data, kCom4)) {
    prompts.Done(Quoted(name) +
                 L" ora ha il numero COM4, che Windows le dà quando la ricolleghi: scollega la "
                 L"scheda, ricollegala e avvia Brenvale.");
    return kReplugBoard;
  }
  prompts.Done(L"Fatto: " + Quoted(name) + L" ora è sulla porta COM4, e Brenvale può usarla.");
  return kReady;
}

}  // namespace

bool IsInstanceId(const std::wstring& text) {
  const auto allowed = [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
           (c != L'\0' && std::wcschr(L"\\&_.#{}-", c) != nullptr);
  };
  return !text.empty() && text.size() < 200 && text.front() != L'\\' && text.back() != L'\\' &&
         text.find(L'\\') != std::wstring::npos && text.find(L"\\\\") == std::wstring::npos &&
         std::all_of(text.begin(), text.end(), allowed);
}

Status SetUpCom4(const std::vector<std::wstring>& arguments, PortNumberSteps& steps,
                 Prompts& prompts) {
  try {
    return Run(arguments, steps, prompts);
  } catch (const SetupFailure& failure) {
    prompts.Refused(L"Impostazione di COM4 non riuscita: " + WideFromUtf8(failure.what()) + L".");
    return kRefused;
  }
}

}  // namespace brenvale::com4_setup
