// The stand-ins that the start of the shell asks: named mutexes, the native processor, the launcher,
// the jump list with its file, and the profile fields that describe them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/profile/MachineProfile.h"
#include "platform/machine/Package.h"
#include "platform/process/ProcessExit.h"
#include "platform/ui/JumpList.h"
#include "platform/ui/JumpListFile.h"
#include "platform/ui/Launcher.h"
#include "platform/win32/NamedObjects.h"
#include "platform/win32/NativeProcessor.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"
#include "support/UiTestSupport.h"

using namespace pal;

namespace shell_stand_ins_test {

// A fixed mutex name; one case spells it all in lower case to show that names differ by case.
constexpr wchar_t kName[] = L"Grellow-{A47F1C2E-8D35-4B96-9E0A-3C5B7D21F864}";

// A default machine that already holds one named object; denied makes opening it fail with access
// denied.
Machine WithObject(std::wstring name, NamedObjectType type, bool denied) {
  Machine m = DefaultMachine();
  m.namedObjects.push_back({std::move(name), type, denied});
  return m;
}

// A Recent list with one arguments item and one separator, the two item kinds the profile accepts.
JumpListData SampleList() {
  JumpListData list;
  list.systemGroupKind = JumpListSystemGroupKind::Recent;
  list.items.push_back({JumpListItemKind::Arguments, L"/play 42", L"Film", L"Watch again", L"Recent films"});
  list.items.push_back({JumpListItemKind::Separator, L"", L"", L"", L""});
  return list;
}

// Dereferences currentPackage, so it is called only on machines that still have a package, which
// is why the refusal cases pass DefaultMachine() and not their changed machine.
std::wstring FamilyOf(const Machine& m) { return PackageFamilyName(*m.currentPackage); }

}  // namespace shell_stand_ins_test

using namespace shell_stand_ins_test;

TEST(NamedObjects, CreateMutexAnswersWhoHoldsTheName) {
  const struct {
    const char* what;
    Machine machine;
    const wchar_t* name;
    bool handle;
    DWORD lastError;
  } cases[] = {
      {"nobody holds it", DefaultMachine(), kName, true, ERROR_SUCCESS},
      {"another program's mutex", WithObject(kName, NamedObjectType::Mutex, false), kName, true, ERROR_ALREADY_EXISTS},
      {"the session prefix names the same", WithObject(std::wstring(L"Local\\") + kName, NamedObjectType::Mutex, false),
       kName, true, ERROR_ALREADY_EXISTS},
      {"another user's mutex", WithObject(kName, NamedObjectType::Mutex, true), kName, false, ERROR_ACCESS_DENIED},
      {"an event of that name", WithObject(kName, NamedObjectType::Event, false), kName, false, ERROR_INVALID_HANDLE},
      {"the global namespace is another", WithObject(std::wstring(L"Global\\") + kName, NamedObjectType::Mutex, false),
       kName, true, ERROR_SUCCESS},
      {"names are case-sensitive", WithObject(L"grellow-{a47f1c2e-8d35-4b96-9e0a-3c5b7d21f864}", NamedObjectType::Mutex, false),
       kName, true, ERROR_SUCCESS},
      {"an unnamed mutex", WithObject(kName, NamedObjectType::Mutex, true), nullptr, true, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedMachine scoped(c.machine);
    // A nonzero last error is set first, so the success cases prove the call itself wrote
    // ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE h = CreateMutexW(nullptr, FALSE, c.name);
    EXPECT_EQ(GetLastError(), c.lastError);
    EXPECT_EQ(h != nullptr, c.handle);
    // Only handles that came back are closed, and each close must succeed.
    if (h != nullptr) {
      EXPECT_TRUE(CloseHandle(h));
    }
  }
}

TEST(NamedObjects, AMutexOfThisProcessExistsUntilItsLastHandleCloses) {
  HANDLE first = CreateMutexW(nullptr, TRUE, L"Local\\korvo-test");
  ASSERT_NE(first, nullptr);
  HANDLE second = CreateMutexW(nullptr, FALSE, L"korvo-test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_FALSE(CloseHandle(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE again = CreateMutexW(nullptr, FALSE, L"korvo-test");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(again));
}

// Each case sets the native processor, the package's architecture and a query error. Only x86 on
// ARM64 reports a process machine, I386; x64 on x64, x64 on ARM64 and x86 on x86 report UNKNOWN. A
// query error makes the call return FALSE.
TEST(NativeProcessor, IsWow64Process2ReportsTheMachinesProcessor) {
  const struct {
    const wchar_t* native;
    const wchar_t* packageArchitecture;
    DWORD queryError;
    BOOL ok;
    USHORT process;
    USHORT nativeMachine;
  } cases[] = {
      {L"x64", L"x64", 0, TRUE, IMAGE_FILE_MACHINE_UNKNOWN, IMAGE_FILE_MACHINE_AMD64},
      // An x64 program emulated on ARM64 is no WOW64 process, but the native processor shows.
      {L"ARM64", L"x64", 0, TRUE, IMAGE_FILE_MACHINE_UNKNOWN, IMAGE_FILE_MACHINE_ARM64},
      {L"ARM64", L"x86", 0, TRUE, IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_ARM64},
      {L"x86", L"x86", 0, TRUE, IMAGE_FILE_MACHINE_UNKNOWN, IMAGE_FILE_MACHINE_I386},
      {L"ARM64", L"x64", ERROR_NOT_SUPPORTED, FALSE, 0xFFFF, 0xFFFF},
  };
  for (const auto& c : cases) {
    Machine m = DefaultMachine();
    m.os.nativeMachine = c.native;
    m.os.nativeMachineQueryError = c.queryError;
    m.currentPackage->architecture = c.packageArchitecture;
    ScopedMachine scoped(m);
    // Both outputs start at 0xFFFF so the failing case can show that they are left unwritten.
    USHORT process = 0xFFFF, native = 0xFFFF;
    EXPECT_EQ(IsWow64Process2(GetCurrentProcess(), &process, &native), c.ok);
    EXPECT_EQ(process, c.process);
    EXPECT_EQ(native, c.nativeMachine);
    // On failure the last error is the machine's query error.
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.queryError);
    }
  }
  USHORT process = 0, native = 0;
  // A handle value other than what GetCurrentProcess() returns is refused with
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(IsWow64Process2(reinterpret_cast<HANDLE>(0x40), &process, &native));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// LaunchCapture keeps every URI asked for in order, the one whose operation fails included;
// without a ScopedMachine the launcher answers true.
TEST(Launcher, OpensNothingAndAnswersAsTheMachineSays) {
  LaunchCapture launched;
  EXPECT_TRUE(Launcher::LaunchUriAsync(Uri(L"https://example.com/a")).GetResults());
  Machine m = DefaultMachine();
  m.launcher.result = false;
  {
    ScopedMachine scoped(m);
    EXPECT_FALSE(Launcher::LaunchUriAsync(Uri(L"https://example.com/b")).GetResults());
  }
  // m still has result false; adding failure makes the operation throw E_ACCESSDENIED when its
  // results are read.
  m.launcher.failure = E_ACCESSDENIED;
  {
    ScopedMachine scoped(m);
    auto op = Launcher::LaunchUriAsync(Uri(L"https://example.com/c"));
    EXPECT_EQ(testing_support::HrOf([&] { op.GetResults(); }), E_ACCESSDENIED);
  }
  EXPECT_EQ(launched.Uris(),
            (std::vector<std::wstring>{L"https://example.com/a", L"https://example.com/b", L"https://example.com/c"}));
}

// While no file exists, the load yields the machine's prefill; the edited list that SaveAsync
// writes is what the next load finds, and it lands at the package family's path.
TEST(JumpList, IsThePrefillUntilASaveWhichLaterLoadsFind) {
  testing_support::TempDataRoot root;
  Machine m = DefaultMachine();
  m.jumpList.prefill = SampleList();
  ScopedMachine scoped(m);
  ASSERT_TRUE(JumpList::IsSupported());

  auto list = JumpList::LoadCurrentAsync().GetResults();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->SystemGroupKind(), JumpListSystemGroupKind::Recent);
  ASSERT_EQ(list->Items()->Size(), 2u);
  EXPECT_EQ(list->Items()->GetAt(0)->DisplayName(), L"Film");
  EXPECT_EQ(list->Items()->GetAt(1)->Kind(), JumpListItemKind::Separator);

  // Changing the group kind, dropping the separator and appending an arguments item keeps two
  // items, so the reload must tell the new list apart by content, not count.
  list->SystemGroupKind(JumpListSystemGroupKind::Frequent);
  list->Items()->RemoveAt(1);
  list->Items()->Append(JumpListItem::CreateWithArguments(L"/open", L"Open"));
  list->SaveAsync().GetResults();

  auto again = JumpList::LoadCurrentAsync().GetResults();
  EXPECT_EQ(again->SystemGroupKind(), JumpListSystemGroupKind::Frequent);
  ASSERT_EQ(again->Items()->Size(), 2u);
  // The first item was not touched, so its whole data must match the sample after the round trip.
  EXPECT_EQ(again->Items()->GetAt(0)->Data(), SampleList().items[0]);
  EXPECT_EQ(again->Items()->GetAt(1)->Arguments(), L"/open");
  EXPECT_TRUE(std::filesystem::exists(JumpListFilePath(FamilyOf(m))));
}

// loadError S_OK means the load succeeds; yieldsList then says whether it returns a list, and only
// a returned list is saved.
TEST(JumpList, TheMachineCanRefuseOrFailIt) {
  testing_support::TempDataRoot root;
  const struct {
    const char* what;
    void (*change)(Machine&);
    HRESULT loadError;  // S_OK: the load succeeds
    bool yieldsList;
    HRESULT saveError;
  } cases[] = {
      {"unsupported", [](Machine& m) { m.jumpList.supported = false; }, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), false, S_OK},
      {"no package identity", [](Machine& m) { m.currentPackage.reset(); }, HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE),
       false, S_OK},
      {"a failing load", [](Machine& m) { m.jumpList.loadFailure = E_ACCESSDENIED; }, E_ACCESSDENIED, false, S_OK},
      {"no list", [](Machine& m) { m.jumpList.loadYieldsNone = true; }, S_OK, false, S_OK},
      {"a failing save", [](Machine& m) { m.jumpList.saveFailure = E_FAIL; }, S_OK, true, E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m = DefaultMachine();
    c.change(m);
    ScopedMachine scoped(m);
    auto load = JumpList::LoadCurrentAsync();
    EXPECT_EQ(testing_support::HrOf([&] { load.GetResults(); }), c.loadError);
    // Later steps apply only to cases whose load succeeds; the no-list case stops at the next
    // check.
    if (FAILED(c.loadError)) continue;
    auto list = load.GetResults();
    EXPECT_EQ(list != nullptr, c.yieldsList);
    if (!list) continue;
    EXPECT_EQ(testing_support::HrOf([&] { list->SaveAsync().GetResults(); }), c.saveError);
    // Only the failing-save case gets here; its failed save must leave no file at the family path.
    EXPECT_FALSE(std::filesystem::exists(JumpListFilePath(FamilyOf(DefaultMachine()))));
  }
}

// A valid head with items set to a number fails the load with ERROR_INVALID_DATA, the decoder's
// finding in the message, and the file is kept.
TEST(JumpList, ADamagedFileFailsTheLoadAndStaysAsItIs) {
  testing_support::TempDataRoot root;
  const auto file = JumpListFilePath(FamilyOf(DefaultMachine()));
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "{\"format\": \"korvo jump list\", \"version\": 1, \"items\": 5}"; }
  try {
    JumpList::LoadCurrentAsync().GetResults();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_NE(e.message().find(L"at /items: expected an array of entries, found number 5"), std::wstring::npos);
  }
  EXPECT_TRUE(std::filesystem::exists(file));
  // A family name that climbs out with parent-directory steps is refused with E_INVALIDARG.
  EXPECT_EQ(testing_support::HrOf([] { JumpListFilePath(L"../../etc"); }), E_INVALIDARG);

  // A FIFO at the path, with no writer, is refused at once instead of holding the load.
  std::filesystem::remove(file);
  // No writer ever opens this FIFO, so a load that opened it plainly for reading would block; the
  // expected ERROR_INVALID_DATA shows it is turned away instead.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(testing_support::HrOf([] { JumpList::LoadCurrentAsync().GetResults(); }), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

// Encoding then decoding gives back an equal JumpListData. Each bad text must throw
// JumpListFormatError whose message starts with the given words, naming the JSON path and what was
// expected.
TEST(JumpListFile, ReadsBackWhatItWritesAndRefusesEverythingElse) {
  EXPECT_EQ(DecodeJumpList(EncodeJumpList(SampleList())), SampleList());
  // head opens a valid object through version and ends in a comma, so a case appending to it fails
  // only on the member it adds.
  const std::string head = R"({"format": "korvo jump list", "version": 1, )";
  const struct {
    std::string text;
    const char* error;
  } bad[] = {
      {"[]", "at /: expected an object, found array []"},
      {R"({"format": "other", "version": 1})", "at /format: expected \"korvo jump list\""},
      {R"({"format": "korvo jump list", "version": 2})", "at /version: expected 1"},
      {head + R"("systemGroupKind": "recent"})", "at /systemGroupKind: expected \"None\", \"Frequent\" or \"Recent\""},
      {head + R"("items": [{"kind": "separator", "arguments": "x"}]})",
       "at /items/0/arguments: expected no member beside \"kind\" in a separator"},
      {head + R"("items": [{"arguments": 7}]})", "at /items/0/arguments: expected UTF-8 text, found number 7"},
      {head + R"("items": [{"displayName": ")" + std::string(kMaxJumpListTextLength + 1, 'a') + "\"}]}",
       "at /items/0/displayName: expected a text of at most 2048 characters"},
      {head + R"("items": [[[]]]})", "at /: expected values nested at most 3 deep"},
      {head + R"("extra": 1})", "at /extra: expected one of the members format, version, systemGroupKind, items"},
      {"{", "at /: expected well-formed JSON"},
  };
  // Only the message's start is compared; a text that decodes is reported as accepted.
  for (const auto& c : bad) {
    // Cut to 80 characters because the display-name case exceeds 2048.
    SCOPED_TRACE(c.text.substr(0, 80));
    try {
      DecodeJumpList(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const JumpListFormatError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.error).size()), c.error);
    }
  }
  // Deep nesting is refused without recursing through it.
  EXPECT_THROW(DecodeJumpList(head + R"("items": )" + std::string(100000, '[')), JumpListFormatError);
}

// The file's inode shows whether a store replaced it: equal data keeps the same inode, changed
// data brings a new one whose contents read back as the change.
TEST(JumpListFile, SavingTheSameListAgainLeavesTheFileAsItIs) {
  testing_support::TempDataRoot root;
  const auto family = FamilyOf(DefaultMachine());
  // A failed stat is reported, and the zeroed st.st_ino is still returned.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(JumpListFilePath(family).c_str(), &st), 0);
    return st.st_ino;
  };
  StoreJumpList(family, SampleList());
  const auto first = inode();
  StoreJumpList(family, SampleList());
  EXPECT_EQ(inode(), first);
  auto changed = SampleList();
  changed.systemGroupKind = JumpListSystemGroupKind::Frequent;
  StoreJumpList(family, changed);
  EXPECT_NE(inode(), first);
  EXPECT_EQ(ReadStoredJumpList(family), changed);
}

// A symlink waits at the temporary name made from this process id; the store must neither write
// the victim through it nor leave the final file a link.
TEST(JumpListFile, ASaveReplacesALinkAtItsTemporaryNameInsteadOfWritingThroughIt) {
  testing_support::TempDataRoot root;
  const auto family = FamilyOf(DefaultMachine());
  const auto file = JumpListFilePath(family);
  std::filesystem::create_directories(file.parent_path());
  // Planted where this process's save puts its temporary file, pointing at someone else's file.
  const auto victim = root.Path() / "victim.txt";
  { std::ofstream(victim) << "untouched"; }
  std::filesystem::create_symlink(victim, file.parent_path() / ("jumplist.json.tmp-" + std::to_string(::getpid())));
  StoreJumpList(family, SampleList());
  EXPECT_EQ(testing_support::ReadText(victim), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadStoredJumpList(family), SampleList());
}

TEST(ShellProfile, ReadsTheProcessorNamedObjectsLauncherAndJumpList) {
  const Machine m = ParseMachineProfile(R"({
    "os": {"nativeMachine": "ARM64", "nativeMachineQueryError": 50},
    "namedObjects": [{"name": "Grellow-x", "accessDenied": true}, {"name": "Other", "type": "event"}],
    "launcher": {"result": false, "failure": "0x80070005"},
    "jumpList": {"supported": false, "loadYieldsNone": true, "saveFailure": "0x80004005",
                 "prefill": {"systemGroupKind": "Frequent", "items": [{"arguments": "/a", "displayName": "A"}]}}
  })", "p.json", "/profiles");
  EXPECT_EQ(m.os.nativeMachine, L"ARM64");
  EXPECT_EQ(m.os.nativeMachineQueryError, ERROR_NOT_SUPPORTED);
  ASSERT_EQ(m.namedObjects.size(), 2u);
  EXPECT_TRUE(m.namedObjects[0].accessDenied);
  EXPECT_EQ(m.namedObjects[0].type, NamedObjectType::Mutex);
  EXPECT_EQ(m.namedObjects[1].type, NamedObjectType::Event);
  EXPECT_FALSE(m.launcher.result);
  EXPECT_EQ(m.launcher.failure, E_ACCESSDENIED);
  EXPECT_FALSE(m.jumpList.supported);
  EXPECT_TRUE(m.jumpList.loadYieldsNone);
  EXPECT_EQ(m.jumpList.saveFailure, E_FAIL);
  EXPECT_FALSE(m.jumpList.loadFailure);
  EXPECT_EQ(m.jumpList.prefill.systemGroupKind, JumpListSystemGroupKind::Frequent);
  ASSERT_EQ(m.jumpList.prefill.items.size(), 1u);
  EXPECT_EQ(m.jumpList.prefill.items[0].displayName, L"A");
}

// Each malformed field throws ProfileError with one line: the file name passed in, the JSON path
// and what was expected, sometimes what was found. A success code such as 0x00000001 is refused as
// a launcher failure, and a misspelled member is named unknown instead of being ignored.
TEST(ShellProfile, AFieldOfTheWrongShapeStopsWithOneLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {R"({"os": {"nativeMachine": "amd64"}})",
       "machine profile p.json: at /os/nativeMachine: expected \"x86\", \"x64\", \"ARM\" or \"ARM64\", found string \"amd64\""},
      {R"({"os": {"nativeMachineQueryError": -1}})",
       "machine profile p.json: at /os/nativeMachineQueryError: expected an unsigned 32-bit number, found number -1"},
      {R"({"namedObjects": {"name": "x"}})", "machine profile p.json: at /namedObjects: expected an array"},
      {R"({"namedObjects": [{"name": ""}]})",
       "machine profile p.json: at /namedObjects/0/name: expected an object name of 1 to 260 characters"},
      {R"({"namedObjects": [{"name": "x", "type": "file"}]})",
       "machine profile p.json: at /namedObjects/0/type: expected \"mutex\", \"event\", \"semaphore\" or \"section\""},
      {R"({"namedObjects": [{"name": "x", "accessDenied": "yes"}]})",
       "machine profile p.json: at /namedObjects/0/accessDenied: expected true or false"},
      {R"({"launcher": {"result": 1}})", "machine profile p.json: at /launcher/result: expected true or false"},
      {R"({"launcher": {"failure": "0x00000001"}})",
       "machine profile p.json: at /launcher/failure: expected a failure result code"},
      {R"({"jumpList": {"saveFailure": "fail"}})", "machine profile p.json: at /jumpList/saveFailure: expected a result code"},
      {R"({"jumpList": {"prefill": {"items": [{"kind": "link"}]}}})",
       "machine profile p.json: at /jumpList/prefill/items/0/kind: expected \"arguments\" or \"separator\", found string \"link\""},
      {R"({"jumpList": {"prefill": []}})", "machine profile p.json: at /jumpList/prefill: expected an object, found array []"},
      {R"({"jumpList": {"suported": false}})", "machine profile p.json: at /jumpList/suported: unknown member"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseMachineProfile(c.text, "p.json", "/profiles");
      ADD_FAILURE() << "accepted";
    } catch (const ProfileError& e) {
      const std::string line = e.what();
      // No newline anywhere, so the whole error fits a single output line.
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_EQ(line.substr(0, std::string(c.line).size()), c.line);
    }
  }
}
