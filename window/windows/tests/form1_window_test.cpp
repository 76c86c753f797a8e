#include "form1_window.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "control_ids.h"
#include "message_box_watcher.h"
#include "messages.h"
#include "newer_windows.h"
#include "recording_serial_ports.h"
#include "serial_error.h"

namespace brenvale {
namespace {

using testing::AnswerMessageBoxes;

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The font that a control draws its text with, as GDI realised it from the
// one the control was given: not what was asked for, but what was found.
struct RealisedFont {
  std::wstring face;
  LONG weight = 0;
  LONG letterHeight = 0;  // the cell less the internal leading, in pixels
  bool swiss = false;     // a sans-serif family
  bool scalable = false;  // TrueType or vector, not a bitmap font of fixed sizes
};

RealisedFont RealisedFontOf(HWND control) {
  RealisedFont realised;
  // WM_GETFONT answers with the handle as an LRESULT.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (font == nullptr) {
    return realised;
  }
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  realised.face = face;
  realised.weight = metrics.tmWeight;
  realised.letterHeight = metrics.tmHeight - metrics.tmInternalLeading;
  realised.swiss = (metrics.tmPitchAndFamily & 0xF0) == FF_SWISS;
  realised.scalable = (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) != 0;
  return realised;
}

// MS Sans Serif, or what the system puts in its place: Windows its bitmap
// font or Microsoft Sans Serif, Wine a sans-serif face of the machine's
// (Liberation Sans, from Debian's fonts-liberation2). Bold, and its letters
// as high as the points ask at this DPI: to the pixel for a scalable face, to
// the nearest of the sizes that a bitmap face comes in.
void ExpectRealisedFont(HWND control, double points, UINT dpi) {
  const RealisedFont font = RealisedFontOf(control);
  EXPECT_TRUE(font.face == L"MS Sans Serif" || font.face == L"Microsoft Sans Serif" ||
              font.face == L"Liberation Sans")
      << "realised as " << ::testing::PrintToString(font.face);
  EXPECT_TRUE(font.swiss);
  EXPECT_EQ(font.weight, FW_BOLD);
  const long wanted = std::lround(points * dpi / 72.0);
  EXPECT_NEAR(font.letterHeight, wanted, font.scalable ? 1 : wanted / 4);
}

class Win32Form1Test : public ::testing::Test {
 protected:
  Win32Form1Test() {
    EXPECT_TRUE(form1->Load());
    form1->Show(SW_SHOWNORMAL);
  }
  // Each window posts the end of the message loop as it goes; the next test
  // must not find it waiting, or its message boxes would close at once.
  ~Win32Form1Test() override {
    form1.reset();
    MSG quit{};
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }

  HWND Control(std::string_view name) { return form1->Control(name); }
  RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, form1->Handle(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  std::vector<testing::ShownBox> Click(std::string_view button) {
    return AnswerMessageBoxes(form1->Handle(),
                              [&] { SendMessageW(Control(button), BM_CLICK, 0, 0); });
  }
  void CheckLayout(UINT dpi) {
    const auto scale = [dpi](int twips) { return MulDiv(twips, static_cast<int>(dpi), 1440); };
    RECT client{};
    GetClientRect(form1->Handle(), &client);
    EXPECT_EQ(client.right, scale(10815));
    EXPECT_EQ(client.bottom, scale(5700));
    for (const ControlLayout& layout : Form1Description().controls) {
      if (layout.kind == ControlKind::kSerialComponent) {
        continue;
      }
      SCOPED_TRACE(std::string(layout.name));
      const RECT rect = ClientRectOf(Control(layout.name));
      EXPECT_EQ(rect.left, scale(layout.left));
      EXPECT_EQ(rect.top, scale(layout.top));
      EXPECT_EQ(rect.right - rect.left, scale(layout.width));
      EXPECT_EQ(rect.bottom - rect.top, scale(layout.height));
      ExpectRealisedFont(Control(layout.name), layout.fontPoints, dpi);
    }
  }

  // Serial ports whose board can go away, as when it is unplugged: every
  // write fails then, and what it was given stays pending.
  struct UnpluggableSerialPorts : testing::RecordingSerialPorts {
    using RecordingSerialPorts::RecordingSerialPorts;
    void Write(std::string_view bytes) override {
      if (!lineGone) {
        RecordingSerialPorts::Write(bytes);
        return;
      }
      unsent += bytes;
      Fail();
    }
    void Drain() override {
      if (!unsent.empty()) {
        Fail();
      }
    }
    std::size_t Pending() const override { return unsent.size(); }
    // While stalled, the line takes nothing, and closing looks on.
    bool ContinueClose() override { return !stalled && RecordingSerialPorts::ContinueClose(); }
    void Fail() {
      ++failedWrites;
      throw SerialError(SerialError::Kind::kLineFailed, "COM4", "COM4", "scheda scollegata");
    }

    bool lineGone = false;
    bool stalled = false;
    std::string unsent;
    int failedWrites = 0;
  };

  std::vector<std::string> line;
  std::unique_ptr<UnpluggableSerialPorts> made = std::make_unique<UnpluggableSerialPorts>(&line);
  UnpluggableSerialPorts* ports = made.get();
  std::unique_ptr<Form1Window> form1 =
      std::make_unique<Form1Window>(GetModuleHandleW(nullptr), std::move(made));
};

TEST_F(Win32Form1Test, RealisesTheDescriptionAtTheWindowsDpi) {
  EXPECT_EQ(TextOf(form1->Handle()), L"Invia Duty Cycle a Arduino Uno");
  CheckLayout(form1->Dpi());
  for (const ControlLayout& layout : Form1Description().controls) {
    if (layout.kind != ControlKind::kSerialComponent) {
      EXPECT_EQ(TextOf(Control(layout.name)), Wide(layout.caption)) << layout.name;
      EXPECT_EQ(GetDlgCtrlID(Control(layout.name)), Form1ControlId(layout.name));
    }
  }
  const auto style = [&](std::string_view name) {
    return GetWindowLongW(Control(name), GWL_STYLE);
  };
  EXPECT_TRUE(style("Text1") & ES_RIGHT);
  // As much as a one-line EDIT control holds, not its default 32,767.
  EXPECT_EQ(SendMessageW(Control("Text1"), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  EXPECT_EQ(style("Command1") & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(SendMessageW(Control("Option1"), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// The system DPI for programs started from now on, as the Control Panel
// sets it; 0 for the default.
void SetSystemDpi(DWORD dpi) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (dpi == 0) {
    RegDeleteValueW(key, L"LogPixels");
  } else {
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                   sizeof dpi);
  }
  RegCloseKey(key);
}

constexpr char kOldestWindowsDpi[] = "BRENVALE_TEST_OLDEST_WINDOWS_DPI";

// Runs one test of this program again, in a process of its own, with the
// environment variable set; its exit status. Its windows are on a desktop of
// their own, large enough for the window at 144 DPI: Wine makes it as big as
// its settings say.
DWORD RunAlone(const wchar_t* test, const char* variable, const std::string& value) {
  HKEY desktops = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0,
                  KEY_SET_VALUE, nullptr, &desktops, nullptr);
  const std::wstring size = L"1600x1200";
  RegSetValueExW(desktops, L"BrenvaleLarge", 0, REG_SZ, reinterpret_cast<const BYTE*>(size.c_str()),
                 static_cast<DWORD>((size.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(desktops);
  HDESK large = CreateDesktopW(L"BrenvaleLarge", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  std::wstring desktop = L"WinSta0\\BrenvaleLarge";
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + test;
  SetEnvironmentVariableA(variable, value.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = desktop.data();
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(variable, nullptr);
  if (!started) {
    return GetLastError();
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (large != nullptr) {
    CloseDesktop(large);
  }
  return status;
}

// As on Windows 7 and 8, where none of the newer calls is there: the window
// is drawn at the system DPI, its frame from the classic call, and keeps its
// layout at 96 and at 144 DPI. Each DPI needs a process of its own, which
// reads the system DPI as it starts.
TEST_F(Win32Form1Test, WithoutTheNewerCallsTheWindowKeepsItsLayoutAt96And144Dpi) {
  if (const char* dpi = std::getenv(kOldestWindowsDpi)) {
    form1.reset();
    PretendOldestWindows(true);
    form1 = std::make_unique<Form1Window>(GetModuleHandleW(nullptr),
                                          std::make_unique<testing::RecordingSerialPorts>(&line));
    ASSERT_TRUE(form1->Load());
    form1->Show(SW_SHOWNORMAL);
    EXPECT_EQ(form1->Dpi(), static_cast<UINT>(std::strtoul(dpi, nullptr, 10)));
    CheckLayout(form1->Dpi());
    PretendOldestWindows(false);
    return;
  }
  for (const DWORD dpi : {DWORD{96}, DWORD{144}}) {
    SetSystemDpi(dpi);
    EXPECT_EQ(RunAlone(L"Win32Form1Test.WithoutTheNewerCallsTheWindowKeepsItsLayoutAt96And144Dpi",
                       kOldestWindowsDpi, std::to_string(dpi)),
              0u)
        << "at " << dpi << " DPI";
  }
  SetSystemDpi(0);
}

TEST_F(Win32Form1Test, ADpiChangeLaysTheWindowOutAgain) {
  RECT suggested{0, 0, 1500, 800};
  SendMessageW(form1->Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&suggested));
  const RECT command1 = ClientRectOf(Control("Command1"));
  EXPECT_EQ(command1.right - command1.left, MulDiv(2655, 192, 1440));
  ExpectRealisedFont(Control("Command1"), 13.5, 192);
}

TEST_F(Win32Form1Test, LabelsOptionAndButtonsArePaintedInTheirColours) {
  HDC dc = CreateCompatibleDC(nullptr);
  for (const char* name : {"Label1", "Label2", "Label3", "Option1"}) {
    const auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(form1->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(Control(name))));
    LOGBRUSH colour{};
    GetObjectW(brush, sizeof colour, &colour);
    EXPECT_EQ(colour.lbColor, RGB(255, 128, 0)) << name;
  }
  for (const ControlLayout& layout : Form1Description().controls) {
    if (layout.kind != ControlKind::kCommandButton) {
      continue;
    }
    if (!layout.background) {
      ADD_FAILURE() << layout.name << " has no colour of its own";
      continue;
    }
    RECT face{};
    GetClientRect(Control(layout.name), &face);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), face.right, face.bottom);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(Form1ControlId(layout.name)),
                        0,          ODA_DRAWENTIRE,
                        0,          Control(layout.name),
                        dc,         face,
                        0};
    SendMessageW(form1->Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    const Rgb& background = *layout.background;
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(background.red, background.green, background.blue))
        << layout.name;
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
}

TEST_F(Win32Form1Test, FocusStartsOnCommand1AndTabSkipsTheLabels) {
  EXPECT_EQ(GetFocus(), Control("Command1"));
  for (const char* next : {"Option1", "Command2", "Command3", "Text1", "Command1"}) {
    MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageW(form1->Handle(), &tab));
    EXPECT_EQ(GetFocus(), Control(next)) << "expected " << next;
  }
}

TEST_F(Win32Form1Test, KeysShiftTabEnterSpaceAndEscapeWorkAsInADialog) {
  const auto key = [&](UINT message, WPARAM code) {
    const LPARAM flags = message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1;
    MSG msg{GetFocus(), message, code, flags, 0, {}};
    form1->DispatchOne(msg);
  };
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  for (const char* previous : {"Text1", "Command3", "Command2", "Option1", "Command1"}) {
    key(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(GetFocus(), Control(previous)) << "expected " << previous;
  }
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);

  SetWindowTextW(Control("Text1"), L"128");
  EXPECT_TRUE(AnswerMessageBoxes(form1->Handle(), [&] { key(WM_KEYDOWN, VK_RETURN); }).empty());
  SetFocus(Control("Command2"));
  key(WM_KEYDOWN, VK_SPACE);
  key(WM_KEYUP, VK_SPACE);
  key(WM_KEYDOWN, VK_ESCAPE);  // there is nothing to cancel
  EXPECT_TRUE(IsWindow(form1->Handle()));
  EXPECT_EQ(line, (std::vector<std::string>{"open COM4 9600", "128", "0"}));

  // A message box answers Enter, Space and Esc.
  SetWindowTextW(Control("Text1"), L"");
  SetFocus(Control("Command1"));
  const auto pressEnter = [&] { key(WM_KEYDOWN, VK_RETURN); };
  for (const WPARAM answer : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}, WPARAM{VK_ESCAPE}}) {
    const auto shown = AnswerMessageBoxes(form1->Handle(), pressEnter, answer);
    ASSERT_EQ(shown.size(), 1u) << "key " << answer;
    EXPECT_EQ(shown[0].text, Wide(kEmptyTextMessage));
  }
}

// What a screen reader reads of a control through Active Accessibility.
struct Accessible {
  std::wstring name;
  long role = 0;
  long state = 0;
};

Accessible ReadAccessible(HWND window) {
  Accessible read;
  IAccessible* accessible = nullptr;
  // __uuidof: the import library's IID_IAccessible resolves to a thunk.
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible)))) {
    return read;
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
    read.name = name;
    SysFreeString(name);
  }
  VARIANT value{};
  if (SUCCEEDED(accessible->get_accRole(self, &value)) && value.vt == VT_I4) {
    read.role = value.lVal;
  }
  if (SUCCEEDED(accessible->get_accState(self, &value)) && value.vt == VT_I4) {
    read.state = value.lVal;
  }
  accessible->Release();
  return read;
}

TEST_F(Win32Form1Test, ScreenReadersReadEachControlByItsCaptionAndTheTextBoxByItsLabel) {
  // Active Accessibility names an edit control after the static just before it.
  EXPECT_EQ(GetWindow(Control("Text1"), GW_HWNDPREV), Control("Label2"));
  CoInitialize(nullptr);
  const struct {
    const char* control;
    const wchar_t* name;
    long role;
  } expected[] = {
      {"Text1", L"N", ROLE_SYSTEM_TEXT},
      {"Command1", L"Invia Duty Cycle a Arduino Uno", ROLE_SYSTEM_PUSHBUTTON},
      {"Command2", L"Azzera Duty Cycle", ROLE_SYSTEM_PUSHBUTTON},
      {"Command3", L"Esci", ROLE_SYSTEM_PUSHBUTTON},
      {"Option1", L"COM4", ROLE_SYSTEM_RADIOBUTTON},
      {"Label3", L"Digita N (D.C.) compreso tra 0 e 255", ROLE_SYSTEM_STATICTEXT},
      {"Label1", L"Duty Cycle% = N*100/255", ROLE_SYSTEM_STATICTEXT},
  };
  // Wine's oleacc (8.0) knows the Edit class, but gives buttons and statics
  // the generic client role and no checked state; their names it does give.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  for (const auto& e : expected) {
    const Accessible read = ReadAccessible(Control(e.control));
    EXPECT_EQ(read.name, e.name) << e.control;
    if (!wine || e.role == ROLE_SYSTEM_TEXT) {
      EXPECT_EQ(read.role, e.role) << e.control;
    }
  }
  if (!wine) {
    EXPECT_NE(ReadAccessible(Control("Option1")).state & STATE_SYSTEM_CHECKED, 0);
  }
  EXPECT_EQ(ReadAccessible(form1->Handle()).name, L"Invia Duty Cycle a Arduino Uno");
  CoUninitialize();
}

TEST_F(Win32Form1Test, ClicksRunTheCommandsAndTheOptionStaysSelected) {
  SetWindowTextW(Control("Text1"), L"128");
  EXPECT_TRUE(Click("Command1").empty());
  EXPECT_TRUE(Click("Command2").empty());
  EXPECT_TRUE(Click("Option1").empty());
  EXPECT_EQ(SendMessageW(Control("Option1"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(line, (std::vector<std::string>{"open COM4 9600", "128", "0"}));
  EXPECT_EQ(TextOf(Control("Text1")), L"128");
}

TEST_F(Win32Form1Test, EachRejectedEntryShowsItsOneMessageBox) {
  const struct {
    const wchar_t* entry;
    const char16_t* message;
  } cases[] = {
      {L"", kEmptyTextMessage},     {L"12a", kBadTextMessage}, {L"-1", kBadTextMessage},
      {L"\uFF11", kBadTextMessage}, {L"256", kRangeMessage},   {L"999999", kRangeMessage},
  };
  for (const auto& c : cases) {
    SetWindowTextW(Control("Text1"), c.entry);
    const auto shown = Click("Command1");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, L"Brenvale");
    EXPECT_EQ(shown[0].text, Wide(c.message));
    EXPECT_FALSE(shown[0].hasIcon);
    EXPECT_TRUE(shown[0].onlyOk);
    EXPECT_TRUE(shown[0].ownerDisabled);
  }
  EXPECT_EQ(line, std::vector<std::string>{"open COM4 9600"});
}

// "0" * 32767 + "1" is the number 1, one character longer than the box's
// default limit, and too long for the commands to count. The box keeps the
// whole paste, which is refused whole: cut to the limit it was zeros, another
// number, and 0 went to the board. (Wine's EDIT control takes some 10 s over
// a paste of 100,000 characters, under 2 s over this one.)
TEST_F(Win32Form1Test, ALongPasteStaysWholeAndIsRefused) {
  std::wstring pasted(32767, L'0');
  pasted += L'1';
  ASSERT_TRUE(OpenClipboard(form1->Handle()));
  EmptyClipboard();
  const std::size_t bytes = (pasted.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  ASSERT_NE(memory, nullptr);
  std::memcpy(GlobalLock(memory), pasted.c_str(), bytes);
  GlobalUnlock(memory);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);  // the clipboard owns it now
  CloseClipboard();

  SetFocus(Control("Text1"));
  SendMessageW(Control("Text1"), WM_PASTE, 0, 0);
  ASSERT_EQ(GetWindowTextLengthW(Control("Text1")), 32768);
  const auto shown = Click("Command1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, Wide(kBadTextMessage));
  EXPECT_EQ(line, std::vector<std::string>{"open COM4 9600"});
}

// The board goes away: the click's own write fails. Its report stays open
// for a while, as the user reads it, and the line timer runs under it; one
// report all the same, and the loop is told to end with 1.
TEST_F(Win32Form1Test, ALineThatFailsUnderAClickIsReportedOnce) {
  ports->lineGone = true;
  SetWindowTextW(Control("Text1"), L"7");
  const auto shown = AnswerMessageBoxes(
      form1->Handle(), [&] { SendMessageW(Control("Command1"), BM_CLICK, 0, 0); }, 0,
      std::chrono::milliseconds(300));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].instruction,
            L"La scheda su COM4 non riceve più dati: forse è stata scollegata.")
      << ::testing::PrintToString(shown[0].text);
  EXPECT_EQ(ports->failedWrites, 1);
  MSG quit{};
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 1u);
}

TEST_F(Win32Form1Test, ExitDestroysTheWindowAndEndsTheLoopWithoutAQuestion) {
  EXPECT_TRUE(Click("Command3").empty());
  EXPECT_FALSE(IsWindow(form1->Handle()));
  MSG quit{};
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
  EXPECT_EQ(line, (std::vector<std::string>{"open COM4 9600", "close"}));
}

// Runs the window's messages until the condition holds, or for 10 s; the
// status of the end of the loop, where one was posted, goes to quit.
bool PumpUntil(Form1Window& form1, const std::function<bool()>& done, WPARAM* quit) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 10000) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        *quit = message.wParam;
      } else {
        form1.DispatchOne(message);
      }
    }
    Sleep(5);
  }
  return done();
}

// Closed while the line takes nothing: the window stays, no command runs,
// and it soon says that Brenvale is still sending, its controls greyed and
// the focus on "Interrompi". A click there, Enter on it or Esc gives the rest
// up; or the line moves again, and the window goes by itself.
TEST_F(Win32Form1Test, ClosedWhileTheLineTakesNothingItSaysSoUntilGivenUpOrDone) {
  const char* ways[] = {"a click", "Enter", "Esc", "the line moves"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    auto stalling = std::make_unique<UnpluggableSerialPorts>(&line);
    ports = stalling.get();
    form1 = std::make_unique<Form1Window>(GetModuleHandleW(nullptr), std::move(stalling));
    line.clear();  // the window before has closed its port
    MSG before{};  // the end of the loop that the window before posted as it went
    while (PeekMessageW(&before, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    WPARAM quit = ~WPARAM{0};
    ASSERT_TRUE(form1->Load());
    form1->Show(SW_SHOWNORMAL);
    ports->stalled = true;
    HWND window = form1->Handle();
    SendMessageW(Control("Command3"), BM_CLICK, 0, 0);
    SendMessageW(Control("Command2"), BM_CLICK, 0, 0);  // closing: it runs no more
    EXPECT_TRUE(IsWindowVisible(window));
    ASSERT_TRUE(PumpUntil(
        *form1, [&] { return IsWindowVisible(Control("Label4")) != FALSE; }, &quit));
    EXPECT_EQ(TextOf(Control("Label4")), L"Brenvale sta inviando gli ultimi valori alla scheda...");
    EXPECT_EQ(TextOf(Control("Command4")), L"Interrompi");
    for (const char* control : {"Text1", "Command1", "Command2", "Command3", "Option1"}) {
      EXPECT_FALSE(IsWindowEnabled(Control(control))) << control;
    }
    EXPECT_EQ(GetFocus(), Control("Command4"));
    const std::string_view chosen = way;
    if (chosen == "a click") {
      SendMessageW(Control("Command4"), BM_CLICK, 0, 0);
    } else if (chosen == "the line moves") {
      ports->stalled = false;
    } else {
      MSG key{GetFocus(), WM_KEYDOWN, chosen == "Enter" ? WPARAM{VK_RETURN} : WPARAM{VK_ESCAPE},
              1,          0,          {}};
      form1->DispatchOne(key);
    }
    EXPECT_TRUE(PumpUntil(
        *form1, [&] { return IsWindow(window) == FALSE; }, &quit));
    const std::vector<std::string> expected{"open COM4 9600",
                                            chosen == "the line moves" ? "close" : "abandon"};
    EXPECT_EQ(line, expected);
    MSG posted{};
    if (PeekMessageW(&posted, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
      quit = posted.wParam;
    }
    EXPECT_EQ(quit, 0u);
  }
}

}  // namespace
}  // namespace brenvale
