#include "port_advice.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace brenvale {
namespace {

constexpr unsigned kArduinoLlc = 0x2341;
constexpr unsigned kArduinoSrl = 0x2a03;

// The USB chips of the common clones, by their ids.
bool IsCh340(const UsbId& id) { return id.vendor == 0x1a86 && id.product == 0x7523; }
bool IsFtdi(const UsbId& id) { return id.vendor == 0x0403 && id.product == 0x6001; }

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xFFFFU);
  return text;
}

std::string Describe(const SerialPortInfo& port) {
  if (!port.usb) {
    return port.name;
  }
  const std::string kind = ArduinoKind(*port.usb);
  const std::string id = "USB " + Hex4(port.usb->vendor) + ":" + Hex4(port.usb->product);
  return port.name + " (" + (kind.empty() ? id : kind + ", " + id) + ")";
}

// "Porta seriale presente: COM3 (...)." or, for more, "Porte seriali presenti: ...".
std::string PortsListed(const std::vector<SerialPortInfo>& ports) {
  std::vector<std::string> described;
  described.reserve(ports.size());
  for (const SerialPortInfo& port : ports) {
    described.push_back(Describe(port));
  }
  return (ports.size() == 1 ? "Porta seriale presente: " : "Porte seriali presenti: ") +
         Joined(described) + ".";
}

// The board's entry in Device Manager's "Porte (COM e LPT)": its own name
// where the system gave it, else the name that its driver gives it. FTDI's
// driver has English names only, on an Italian Windows too.
std::string DeviceManagerEntry(const SerialPortInfo& board) {
  if (!board.entry.empty()) {
    return board.entry;
  }
  const UsbId usb = board.usb.value_or(UsbId{});
  const std::string name = IsArduinoUno(usb) ? "Arduino Uno"
                           : IsCh340(usb)    ? "USB-SERIAL CH340"
                           : IsFtdi(usb)     ? "USB Serial Port"
                                             : "Dispositivo seriale USB";
  return name + " (" + board.name + ")";
}

bool IsModemManager(const std::string& holder) { return holder.starts_with("ModemManager ("); }

// What a pupil may not do on the school's computer: who does it, and where
// the guide tells how.
std::string AskTeacherTo(const std::string& what, int chapter, const char* ask = "Chiedi") {
  return ask + std::string(" all'insegnante (o al tecnico della scuola) di ") + what +
         ": guida, capitolo " + std::to_string(chapter) + ".";
}

// What the pupil does once the teacher has: a udev rule acts when the board
// is plugged in. And what the pupil does alone where the package's rule is
// there already.
constexpr char kReplugAndStart[] = "Poi scollega la scheda, ricollegala e avvia di nuovo Brenvale.";
constexpr char kReplug[] = "Scollega la scheda, ricollegala e avvia di nuovo Brenvale.";

// The package's rule, where it is installed: why plugging in again is enough.
constexpr char kPackageRuleActsOnPlugging[] =
    "Il pacchetto brenvale è installato, ma la sua regola udev agisce solo quando la scheda viene "
    "collegata: ";

// The file of a board's own rule: a name of its own, so that it does not
// hide the package's.
constexpr char kBoardRuleFile[] = "/etc/udev/rules.d/70-brenvale-scheda.rules";

// For whoever helps: where the rule for this board goes, then the rule.
std::string BoardRule(const UsbId& id) {
  return "nel file " + std::string(kBoardRuleFile) + " (guida, capitolo 4):\n    " +
         UdevRuleLine(id);
}

// The Uno's USB chip calls its port a modem, so ModemManager, which comes
// with NetworkManager, opens the board's port whenever it appears.
constexpr char kModemManagerWhy[] =
    "ModemManager prova con comandi AT ogni porta che sembra un modem, come quella della scheda: "
    "per qualche secondo la tiene occupata e fa ripartire la scheda. ";

// What keeps ModemManager off the board, for whoever helps.
std::string ModemManagerDetails(const std::optional<UsbId>& board, bool packageRule) {
  if (board && !IsArduinoUno(*board)) {
    return kModemManagerWhy +
           std::string(
               "Glielo impedisce questa regola udev, con gli identificativi USB della "
               "scheda, da scrivere ") +
           BoardRule(*board);
  }
  return kModemManagerWhy +
         std::string(board ? "La regola udev del pacchetto brenvale glielo impedisce."
                           : "La regola udev del pacchetto brenvale glielo impedisce per un "
                             "Arduino Uno; per un'altra scheda serve una regola con i suoi "
                             "identificativi USB (guida, capitolo 4).") +
         (packageRule ? std::string(" ") + kPackageRuleActsOnPlugging +
                            "per una scheda collegata prima, scollegala e ricollegala."
                      : "");
}

}  // namespace

std::string FillPort(std::string text, const std::string& port) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    text.replace(at, 2, port);
    at += port.size();
  }
  return text;
}

bool IsArduinoUno(const UsbId& id) {
  return (id.vendor == kArduinoLlc || id.vendor == kArduinoSrl) &&
         (id.product == 0x0043 || id.product == 0x0001 || id.product == 0x0243);
}

std::string ArduinoKind(const UsbId& id) {
  if (IsArduinoUno(id)) {
    return "Arduino Uno";
  }
  if (id.vendor == kArduinoLlc || id.vendor == kArduinoSrl) {
    return "Arduino";
  }
  if (IsCh340(id)) {
    return "compatibile Arduino con chip CH340";
  }
  if (IsFtdi(id)) {
    return "compatibile Arduino con chip FTDI";
  }
  return {};
}

bool LooksLikeArduino(const SerialPortInfo& port) {
  return port.usb && !ArduinoKind(*port.usb).empty();
}

const SerialPortInfo* FirstBoard(const std::vector<SerialPortInfo>& ports) {
  const auto board = std::find_if(ports.begin(), ports.end(), [](const SerialPortInfo& port) {
    return !port.noDriver && LooksLikeArduino(port);
  });
  return board != ports.end() ? &*board : nullptr;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

std::string JoinedOr(const std::vector<std::string>& items) {
  if (items.size() < 2) {
    return Joined(items);
  }
  return Joined({items.begin(), items.end() - 1}) + " o " + items.back();
}

std::string NumberedSteps(const std::vector<std::string>& steps) {
  if (steps.size() == 1) {
    return steps.front();
  }
  std::string text;
  for (std::size_t step = 0; step < steps.size(); ++step) {
    text += step == 0 ? "" : "\n";
    text += std::to_string(step + 1) + ". ";
    text += steps[step];
  }
  return text;
}

std::string UdevRuleLine(const UsbId& id) {
  return "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + Hex4(id.vendor) + "\", ATTRS{idProduct}==\"" +
         Hex4(id.product) +
         "\", SYMLINK+=\"COM4\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
}

std::string ReportText(const PortReport& report) {
  std::string text = report.problem;
  for (const std::string* part : {&report.action, &report.command}) {
    if (!part->empty()) {
      text += "\n" + *part;
    }
  }
  if (!report.details.empty()) {
    text += "\n\n" + report.details;
  }
  return text;
}

namespace {

// "Per farlo a mano:", then the steps for a board on this port, numbered.
std::string StepsByHand(const Com4Way& way, const std::string& port) {
  return "Per farlo a mano:\n" + FillPort(NumberedSteps(way.steps), port);
}

// One board or more on ports of their own, none of them COM4.
PortReport BoardsReport(const std::vector<std::string>& boards, const Com4Way& way,
                        const std::string& listed) {
  PortReport report{"La scheda Arduino è su " + boards[0] + ", non su COM4.",
                    FillPort(way.action, boards[0]), StepsByHand(way, boards[0]) + "\n\n" + listed,
                    kStepsLabel};
  if (boards.size() > 1) {
    report.problem = "Ci sono più schede Arduino (" + Joined(boards) + "), e nessuna è su COM4.";
    report.action = "Lascia collegata solo la scheda da usare e avvia di nuovo Brenvale.";
  }
  return report;
}

// No port looks like a board: the ports the system cannot tell anything of
// may be it.
PortReport NoBoardReport(const std::vector<SerialPortInfo>& ports, const Com4Way& way,
                         const std::string& listed) {
  std::vector<std::string> unknown;
  for (const SerialPortInfo& port : ports) {
    if (!port.known) {
      unknown.push_back(port.name);
    }
  }
  if (unknown.empty()) {
    return {"Nessuna porta seriale di questo computer è una scheda Arduino.",
            "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.", listed};
  }
  const std::string port = unknown.size() == 1 ? unknown[0] : "la sua porta";
  return {"Brenvale non trova la scheda Arduino su COM4.",
          "Se la scheda è su " + JoinedOr(unknown) + ", assegnale COM4: premi \"" + kStepsLabel +
              "\".\nSe la scheda non è collegata, collegala con il cavo USB e avvia di nuovo "
              "Brenvale.",
          StepsByHand(way, port) + "\n\n" + listed, kStepsLabel};
}

}  // namespace

PortReport ReportOfMissingPort(const std::vector<SerialPortInfo>& ports, const Com4Way& way) {
  std::vector<SerialPortInfo> real;
  std::vector<SerialPortInfo> driverless;
  for (const SerialPortInfo& port : ports) {
    (port.noDriver ? driverless : real).push_back(port);
  }
  std::vector<std::string> boards;
  for (const SerialPortInfo& port : real) {
    if (LooksLikeArduino(port)) {
      boards.push_back(port.name);
    }
  }
  if (boards.empty() && !driverless.empty()) {
    PortReport report = NoDriverReport(driverless.front());
    if (!real.empty()) {
      report.details += "\n\n" + PortsListed(real);
    }
    return report;
  }
  if (real.empty()) {
    return {"Non c'è nessuna porta seriale: la scheda Arduino non è collegata.",
            "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.",
            "Brenvale usa la porta COM4, e questo computer non ha nessuna porta seriale. Se la "
            "scheda è collegata e non compare, forse il cavo è solo di ricarica: provane uno che "
            "porti anche i dati."};
  }
  return boards.empty() ? NoBoardReport(real, way, PortsListed(real))
                        : BoardsReport(boards, way, PortsListed(real));
}

Com4Way DeviceManagerWay(const SerialPortInfo* board) {
  const std::string entry =
      board != nullptr ? "su \"" + DeviceManagerEntry(*board) + "\""
                       : "sulla voce della scheda, che termina con il numero della sua porta,";
  return {
      "Assegna COM4 alla scheda in Gestione dispositivi: premi \"" + std::string(kStepsLabel) +
          "\" e segui i passaggi.\nSolo un amministratore può cambiare il numero della porta: se "
          "il tuo account non lo è, chiedi all'insegnante (o al tecnico della scuola) di farlo.",
      {"Scrivi \"Gestione dispositivi\" nel menu Start e premi Invio.",
       "Espandi \"Porte (COM e LPT)\".",
       "Fai clic con il pulsante destro del mouse " + entry + " e scegli \"Proprietà\".",
       "In alto fai clic su \"Impostazioni della porta\", poi premi \"Avanzate...\".",
       std::string("In \"Numero porta COM\" scegli COM4. Se l'elenco mostra \"COM4 (in uso)\" e "
                   "nessun dispositivo collegato usa COM4, sceglila lo stesso."),
       "Premi \"OK\". Se Windows avvisa che COM4 è già in uso, premi \"Sì\".",
       "Premi \"OK\" anche nella finestra \"Proprietà\".", "Scollega la scheda e ricollegala."}};
}

// An Uno becomes COM4 through the package's udev rule; any other board
// through a rule of its own, with its ids, in a file of its own so that it
// does not hide the package's.
Com4Way UdevWay(const SerialPortInfo* board, bool packageRule) {
  const std::optional<UsbId> usb = board != nullptr ? board->usb : std::nullopt;
  const std::string package =
      "Installa il pacchetto brenvale (guida, capitolo 2): la sua regola udev chiama /dev/COM4 ";
  if (!usb || IsArduinoUno(*usb)) {
    Com4Way way{
        AskTeacherTo("installare il pacchetto brenvale", 2) + "\n" + kReplugAndStart,
        {package + (usb ? "la scheda." : "un Arduino Uno."), "Scollega la scheda e ricollegala."}};
    if (packageRule) {
      way.action = usb ? kReplug
                       : "Se la scheda è un Arduino Uno, scollegala, ricollegala e avvia di nuovo "
                         "Brenvale.";
      way.steps = {std::string("Scollega la scheda e ricollegala: la regola udev del pacchetto "
                               "brenvale, che è installato, chiama /dev/COM4 ") +
                   (usb ? "la scheda" : "un Arduino Uno") + ", ma solo quando viene collegata."};
    }
    if (!usb) {
      way.steps.insert(way.steps.begin() + 1,
                       "Per un'altra scheda scrivi una regola udev con i suoi identificativi USB, "
                       "come spiega la guida nel capitolo 4.");
    }
    return way;
  }
  return {AskTeacherTo("aggiungere la regola udev della scheda", 4) + "\n" + kReplugAndStart,
          {"Scrivi questa regola udev " + BoardRule(*usb),
           "Fai ricaricare a udev le sue regole (guida, capitolo 4).",
           "Scollega la scheda e ricollegala."}};
}

PortReport NoDriverReport(const SerialPortInfo& board) {
  const UsbId usb = board.usb.value_or(UsbId{});
  const std::string kind = ArduinoKind(usb);
  const std::string entry = board.entry.empty() ? kind : board.entry;
  PortReport report{
      "La scheda \"" + entry + "\" è collegata, ma Windows non ha il driver per usarla.", "",
      "In Gestione dispositivi la scheda compare sotto \"Altri dispositivi\" come \"" + entry +
          "\", con un triangolo giallo e senza un numero di porta COM. "};
  if (IsCh340(usb)) {
    report.action = AskTeacherTo("installare il driver CH340 di WCH, il produttore del chip", 7);
    report.details +=
        "Le schede con il chip CH340 hanno bisogno del driver del suo produttore: scarica "
        "CH341SER.EXE dal sito di WCH (www.wch-ic.com), avvialo e premi \"INSTALL\".";
  } else if (IsFtdi(usb)) {
    report.action = AskTeacherTo("installare il driver VCP di FTDI, il produttore del chip", 7);
    report.details +=
        "Le schede con un chip FTDI hanno bisogno del driver VCP del suo produttore: scaricalo dal "
        "sito di FTDI (ftdichip.com) e installalo.";
  } else {
    report.action =
        AskTeacherTo("installare l'IDE Arduino 1.8.19, che porta con sé il driver della scheda", 7);
    report.details +=
        "Windows 7, 8 e 8.1 non hanno un driver per l'Arduino Uno (Windows 10 e 11 sì). Lo porta "
        "con sé l'IDE Arduino 1.8.19, la versione dell'IDE per questi Windows: su "
        "www.arduino.cc/en/software è sotto \"Legacy IDE (1.8.X)\". Durante l'installazione "
        "l'IDE chiede di installare i driver: premi \"Installa\".";
  }
  report.details +=
      " Poi scollega e ricollega la scheda: comparirà in \"Porte (COM e LPT)\" con un numero di "
      "porta COM, e Brenvale ti aiuterà ad assegnarle COM4.";
  return report;
}

PortReport DeclinedConsentReport(unsigned long code) {
  return {"COM4 non è stata assegnata alla scheda: hai risposto No alla richiesta di Windows.",
          "Per riprovare, avvia di nuovo Brenvale, premi \"Assegna COM4 alla scheda\" e poi "
          "\"Sì\" nella richiesta di Windows.\n" +
              std::string(kAdministratorsPassword),
          "Assegnare COM4 alla scheda richiede il consenso di un amministratore: senza, Windows "
          "non avvia brenvale-imposta-com4.exe. Puoi anche assegnare COM4 a mano in Gestione "
          "dispositivi: i passaggi sono nel messaggio che Brenvale mostra all'avvio, sotto "
          "\"" +
              std::string(kStepsLabel) + "\".\nCodice di errore: " + std::to_string(code)};
}

std::string NoCom4HelperDetails() {
  return "Questo Brenvale non può assegnare COM4 da solo: il programma che lo fa come "
         "amministratore, brenvale-imposta-com4.exe, c'è solo se Brenvale è installato \"Per "
         "tutti gli utenti\" o con il pacchetto MSI, nella cartella dei programmi. Chi è "
         "amministratore può installarlo così e poi premere \"Assegna COM4 alla scheda\", oppure "
         "assegnare COM4 a mano.";
}

std::string UnsafeCom4HelperDetails(const std::string& part, const std::string& who,
                                    const std::string& reason) {
  const std::string why = reason.empty()
                              ? "anche " + (who.empty() ? std::string("altri account") : who) +
                                    ", non solo gli amministratori, può modificare " + part
                              : "non si può sapere chi può modificare " + part;
  return "Brenvale non avvia brenvale-imposta-com4.exe, che funziona come amministratore, "
         "perché " +
         why +
         ". Chi è amministratore può installare Brenvale \"Per tutti gli utenti\", nella "
         "cartella dei programmi, e poi premere \"Assegna COM4 alla scheda\", oppure assegnare "
         "COM4 a mano." +
         (reason.empty() ? "" : "\nMotivo indicato dal sistema: " + reason);
}

PortReport UnsafeCom4HelperReport(const std::string& part, const std::string& who,
                                  const std::string& reason) {
  return {
      "COM4 non è stata assegnata alla scheda: Brenvale non avvia il programma che la "
      "assegna da dove si trova.",
      kAskForCom4Action,
      UnsafeCom4HelperDetails(part, who, reason) +
          "\n\nI passaggi per farlo a mano sono nel messaggio che Brenvale mostra all'avvio, "
          "sotto \"Mostra i passaggi per farlo a mano\"."};
}

std::string TwoInstallsNote(const std::string& allUsers, const std::string& thisUser,
                            RunningInstall running) {
  std::string note =
      "Brenvale è installato due volte su questo computer: per tutti gli utenti in " + allUsers +
      ", e solo per questo utente in " + thisUser + ". ";
  if (running == RunningInstall::kAllUsers) {
    return note + "Questo è quello per tutti gli utenti.";
  }
  note += running == RunningInstall::kThisUser ? "Questo è quello solo per questo utente"
                                               : "Questo non è nessuno dei due";
  return note +
         ": il pulsante \"Assegna COM4 alla scheda\" c'è solo in quello per tutti gli utenti, "
         "che si avvia da " +
         allUsers + "\\brenvale.exe.";
}

PortReport ReportOfBusyPort(const std::vector<std::string>& holders,
                            const std::optional<UsbId>& board, bool packageRule) {
  if (holders.empty()) {
    return {"La porta {} è già usata da un altro programma.",
            "Chiudi il programma che usa la porta e avvia di nuovo Brenvale.",
            "Può essere, per esempio, il monitor seriale dell'IDE Arduino o un altro Brenvale già "
            "aperto."};
  }
  std::vector<std::string> others;
  std::copy_if(holders.begin(), holders.end(), std::back_inserter(others),
               [](const std::string& holder) { return !IsModemManager(holder); });
  const std::string problem = "La porta {} è già usata da " + Joined(holders) + ".";
  if (others.size() == holders.size()) {
    return {problem,
            "Chiudi " + std::string(holders.size() == 1 ? "quel programma" : "quei programmi") +
                " e avvia di nuovo Brenvale.",
            ""};
  }
  PortReport report{problem, "", ModemManagerDetails(board, packageRule)};
  if (!others.empty()) {
    report.action = "Chiudi " + Joined(others) + ".\n";
  }
  if (board && !IsArduinoUno(*board)) {
    report.action +=
        AskTeacherTo("aggiungere la regola udev della scheda", 4) + "\n" + kReplugAndStart;
  } else if (packageRule) {
    report.action += kReplug;
  } else {
    report.action += AskTeacherTo("installare il pacchetto brenvale", 2) + "\n" + kReplugAndStart;
  }
  return report;
}

PortReport ReportOfForbiddenPort(const std::string& group, const std::string& user,
                                 bool packageRule) {
  const std::string package =
      "lascia usare un Arduino Uno all'utente della sessione aperta, senza gruppi (guida, "
      "capitolo 2).";
  const std::string installed =
      packageRule ? std::string(" ") + kPackageRuleActsOnPlugging +
                        "per una scheda collegata prima, scollegala e ricollegala."
                  : "";
  // Joining root's group would give the user far more than the port.
  if (group == "root") {
    return {"Non hai il permesso di usare la porta {}.",
            packageRule
                ? kReplug + std::string("\n") +
                      AskTeacherTo("darti accesso alla porta", 7, "Se non basta, chiedi")
                : AskTeacherTo("installare il pacchetto brenvale", 2) + "\n" + kReplugAndStart,
            "La porta appartiene al gruppo root, quello dell'amministratore: non aggiungervi "
            "l'utente " +
                user + ". La regola udev del pacchetto brenvale, invece, " + package + installed};
  }
  const std::string join = "aggiungere il tuo utente al gruppo " + group;
  return {
      "Non hai il permesso di usare la porta {}: è riservata al gruppo " + group + ".",
      (packageRule ? kReplug + std::string("\n") + AskTeacherTo(join, 7, "Se non basta, chiedi")
                   : AskTeacherTo(join, 7)) +
          "\nPoi esci dalla sessione, rientra e avvia di nuovo Brenvale.",
      "La porta appartiene al gruppo " + group + ", di cui l'utente " + user +
          " non fa parte: un amministratore può aggiungerlo al gruppo (guida, capitolo 7); poi " +
          user +
          " deve uscire dalla sessione e rientrare. C'è anche un'altra via: la regola udev del "
          "pacchetto brenvale " +
          package + installed};
}

}  // namespace brenvale
