// Reading the "framework" section of a machine profile, with the profile's own reader so that every
// mistake gets the same one-line error as the rest of the profile.
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "framework/standin/StandIn.h"
#include "platform/profile/MachineProfile.h"
#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Text.h"

namespace Vexa::StandIn {
namespace {

// A JSON null means S_OK; otherwise TryResultCode accepts a number or a text such as "0x80004005",
// and anything else ends the read with the profile's one-line error.
pal::HRESULT ReadHresult(const pal::ProfileReader& r) {
  if (r.Node().is_null()) return pal::S_OK;
  const auto code = r.TryResultCode();
  if (!code) r.Fail("an HRESULT: null, a number or a text such as \"0x80004005\"");
  return *code;
}

// Values of -1 and above pass, with -1 meaning never and 0 meaning at once; -5 is rejected.
std::int32_t ReadDelay(const pal::ProfileReader& r) {
  const auto value = r.AsInt32();
  if (value < -1) r.Fail("a delay in milliseconds, or -1 for never");
  return value;
}

// The integer test comes before the float test, so a JSON 3 becomes an Int32 and 3.5 a double;
// null, arrays and objects are rejected.
pal::PropertyValue::Value ReadSetting(const pal::ProfileReader& r) {
  const auto& node = r.Node();
  if (node.is_boolean()) return node.get<bool>();
  if (node.is_string()) return r.AsString();
  if (node.is_number_integer()) return r.AsInt32();
  if (node.is_number_float()) return node.get<double>();
  r.Fail("a Boolean, a string or a number");
}

void ReadPlayback(const pal::ProfileReader& r, PlaybackProfile& p) {
  // OnlyKeys rejects any other key in the section; each Bool keeps the field's current value when
  // its key is absent.
  r.OnlyKeys({"windowFlag", "dynamicTabs", "fullscreen", "tabCache", "parserRejects", "patchFailure"});
  p.windowFlag = r.Bool("windowFlag", p.windowFlag);
  p.dynamicTabs = r.Bool("dynamicTabs", p.dynamicTabs);
  p.fullscreen = r.Bool("fullscreen", p.fullscreen);
  if (r.Has("tabCache")) {
    auto cache = r.Child("tabCache");
    cache.ExpectObject();
    // Each member of "tabCache" becomes one entry whose key is the member name; "content" must be
    // read as a string, "stale" defaults to false, and the entries are appended to whatever the
    // vector already holds.
    for (auto it = cache.Node().begin(); it != cache.Node().end(); ++it) {
      auto item = cache.Child(it.key());
      item.OnlyKeys({"content", "stale"});
      p.tabCache.push_back({pal::FromUtf8(it.key()), item.Child("content").AsString(), item.Bool("stale", false)});
    }
  }
  if (r.Has("parserRejects")) {
    auto rejects = r.Child("parserRejects");
    rejects.ExpectArray();
    // Each element must read as a string; the texts are appended in array order.
    for (std::size_t i = 0; i < rejects.Node().size(); ++i) p.parserRejects.push_back(rejects.Element(i).AsString());
  }
  if (r.Has("patchFailure")) p.patchFailure = ReadHresult(r.Child("patchFailure"));
}

}  // namespace

// A machine without a "framework" section gets the defaults of FrameworkProfile unchanged.
FrameworkProfile ReadFrameworkProfile(const pal::Machine& machine) {
  FrameworkProfile p;
  if (!machine.frameworkSection) return p;
  // The reader carries the section's file and the path "/framework", so every error names where in
  // the profile it arose.
  const pal::ProfileReader r(*machine.frameworkSection, machine.frameworkSectionFile, "/framework");
  r.OnlyKeys({"trace", "agentStatus", "services", "activities", "downloadsRunning", "player", "dataSource",
              "hostContext", "mainPageViewModel", "linkNavigator", "loggingManager", "rightToLeft", "localSettings",
              "logFile", "appContext", "playback"});
  p.trace = r.Bool("trace", p.trace);
  // Any Int32 is taken as it is; only a nonzero value is announced after the services start.
  if (r.Has("agentStatus")) p.agentStatus = r.Child("agentStatus").AsInt32();
  if (r.Has("services")) {
    auto s = r.Child("services");
    s.OnlyKeys({"startDelayMs", "startFailure", "stopDelayMs", "stopFailure", "teardownFailure"});
    // Each "services" key is optional, and an absent key keeps the default: no delay and S_OK.
    if (s.Has("startDelayMs")) p.startDelayMs = ReadDelay(s.Child("startDelayMs"));
    if (s.Has("startFailure")) p.startFailure = ReadHresult(s.Child("startFailure"));
    if (s.Has("stopDelayMs")) p.stopDelayMs = ReadDelay(s.Child("stopDelayMs"));
    if (s.Has("stopFailure")) p.stopFailure = ReadHresult(s.Child("stopFailure"));
    if (s.Has("teardownFailure")) p.teardownFailure = ReadHresult(s.Child("teardownFailure"));
  }
  if (r.Has("appContext")) {
    auto context = r.Child("appContext");
    context.OnlyKeys({"uninitializeFailure"});
    if (context.Has("uninitializeFailure")) p.uninitializeFailure = ReadHresult(context.Child("uninitializeFailure"));
  }
  if (r.Has("activities")) {
    auto list = r.Child("activities");
    list.ExpectArray();
    for (std::size_t i = 0; i < list.Node().size(); ++i) {
      auto a = list.Element(i);
      a.OnlyKeys({"reason", "canCancel"});
      // The reason is cast from any Int32; values outside the named cases appear as "(other)" in
      // the journal, and "canCancel" defaults to true.
      p.activities.push_back(
          {static_cast<Services::BlockingReason>(a.Child("reason").AsInt32()), a.Bool("canCancel", true)});
    }
  }
  p.downloadsRunning = r.Bool("downloadsRunning", p.downloadsRunning);
  if (r.Has("player")) {
    auto player = r.Child("player");
    player.OnlyKeys({"nowPlaying", "reportsStop", "stopFailure", "stopDelayMs"});
    p.nowPlaying = player.Bool("nowPlaying", p.nowPlaying);
    p.playerReportsStop = player.Bool("reportsStop", p.playerReportsStop);
    if (player.Has("stopFailure")) p.playerStopFailure = ReadHresult(player.Child("stopFailure"));
    if (player.Has("stopDelayMs")) p.playerStopDelayMs = ReadDelay(player.Child("stopDelayMs"));
  }
  if (r.Has("dataSource")) {
    auto source = r.Child("dataSource");
    // An absent or null "dataSource" leaves dataSourceTexts empty, which means no data source,
    // whereas {} gives an empty map and so a data source whose every fetch fails.
    if (!source.Node().is_null()) {
      source.OnlyKeys({"texts"});
      std::map<std::wstring, std::wstring> texts;
      if (source.Has("texts")) {
        auto t = source.Child("texts");
        t.ExpectObject();
        t.ForEachMember([&](const std::string& key, const pal::ProfileReader& text) {
          texts[pal::FromUtf8(key)] = text.AsString();
        });
      }
      p.dataSourceTexts = std::move(texts);
    }
  }
  p.hostContext = r.Bool("hostContext", p.hostContext);
  p.mainPageViewModel = r.Bool("mainPageViewModel", p.mainPageViewModel);
  p.linkNavigator = r.Bool("linkNavigator", p.linkNavigator);
  p.loggingManager = r.Bool("loggingManager", p.loggingManager);
  p.rightToLeft = r.Bool("rightToLeft", p.rightToLeft);
  if (r.Has("localSettings")) {
    auto settings = r.Child("localSettings");
    settings.ExpectObject();
    // Settings keep the order in which ForEachMember visits them, and each value's type comes from
    // ReadSetting.
    settings.ForEachMember([&](const std::string& key, const pal::ProfileReader& value) {
      p.localSettings.emplace_back(pal::FromUtf8(key), ReadSetting(value));
    });
  }
  if (r.Has("playback")) ReadPlayback(r.Child("playback"), p.playback);
  // The log path is stored from the UTF-8 form of the profile's text.
  if (r.Has("logFile")) p.logFile = pal::ToUtf8(r.Child("logFile").AsString());
  return p;
}

void LoadFrameworkForProcess() {
  // Only a ProfileError is caught here: its one line goes to standard error and the process ends
  // with exit code 2.
  try {
    Configure(ReadFrameworkProfile(*pal::CurrentMachine()));
  } catch (const pal::ProfileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(2);
  }
  // A launch that only hands its activation to the running instance never uses a class.
  pal::DeferActivationFactoryRegistration(RegisterFramework);
}

}  // namespace Vexa::StandIn
