#!/usr/bin/env bash
# Follows the README and machines/README.md as a newcomer would: the quick start on a terminal (a
# pseudo-terminal made by script(1)) with a second shell beside it, the activation, settings and heddle
# examples, and every example machine profile. Each line that a document shows is checked twice: the
# document shows it, and the run printed it. Nothing waits on real seconds beyond a safety bound: the
# profiles answer their dialogs and run their clocks fast.
#   readme_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$(cd "$1" && pwd) || exit 2
cd "$2" || exit 2   # the examples run from the repository's top folder
readme=$PWD/README.md
machines=$PWD/machines/README.md

for name in $(compgen -e); do [[ $name == KORVO_* ]] && unset "$name"; done
export PATH=$bin:$PATH
work=$(mktemp -d)
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
children=()
cleanup() {
  for pid in "${children[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# holds FILE TEXT: the file holds TEXT (read without a child process: the checks are many).
holds() {
  local content=
  { IFS= read -r -d '' content <"$1"; } 2>/dev/null
  [[ $content == *"$2"* ]]
}

# shown DOC OUTPUT TEXT: the document shows TEXT, and the run's output holds it.
shown() {
  holds "$1" "$3" || fail "${1#"$PWD/"} does not show: $3"
  holds "$2" "$3" || fail "the run did not print: $3"
}

# printed OUTPUT TEXT: the run's output holds TEXT.
printed() { holds "$1" "$2" || fail "the run did not print: $2"; }

# eventually COMMAND...: runs the command until it succeeds, for at most a safety bound that only a hang
# reaches, however slow the build (the sanitizers') and busy the machine; answers whether it succeeded.
eventually() {
  local deadline=$((SECONDS + 120))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# wait_for OUTPUT TEXT: waits until the output holds TEXT; a safety bound, never a timeout under test.
wait_for() {
  eventually holds "$1" "$2" && return 0
  fail "gave up waiting for: $2"
  echo "--- $1:" >&2
  cat "$1" >&2
  return 1
}

# exits_with CODE PID WHAT: waits for a child and checks its exit code.
exits_with() {
  wait "$2"
  local code=$?
  [[ $code -eq $1 ]] || fail "$3 ended with $code, not $1"
}

# on_terminal OUTPUT: starts korvo on a pseudo-terminal whose keyboard is file descriptor 7.
on_terminal() {
  rm -f "$work/keys"
  mkfifo "$work/keys"
  script -qfec korvo /dev/null <"$work/keys" >"$1" 2>&1 &
  terminal=$!
  children+=("$terminal")
  exec 7>"$work/keys"
}

# --- The quick start: korvo on a terminal, a second shell beside it.
export KORVO_DATA=$work/quick
out=$work/quick.out
on_terminal "$out"
wait_for "$out" "choose 1-2 or a button's name:"
for line in 'dialog "License Agreement":' \
  '  Korvo is licensed to you under the Zelvin software license terms. By choosing Accept you agree to them.' \
  '  [1] Accept (primary)  [2] Decline (close)' \
  "  choose 1-2 or a button's name:"; do
  shown "$readme" "$out" "$line"
done
echo Accept >&7
wait_for "$out" 'framework: main page navigates to its start page (launch)'
for line in '  answered on the terminal: [1] Accept' \
  'window 2 "": content: Vexa.UI.Views.VideoPlaybackPage' \
  "info OnLaunch activation args (Launch): ''" \
  'window 1 "Korvo": content: Vexa.UI.Views.MainPage' \
  'window 1 "Korvo": shown at 0,0 1280x800' \
  'window 1 "Korvo": activated' \
  'framework: main page navigates to its start page (launch)' \
  'type "help" for the words; "close" or Ctrl-C quits'; do
  shown "$readme" "$out" "$line"
done

(cd "$work" && korvo-activate --protocol korvo://title/42) || fail "korvo-activate --protocol korvo://title/42 ended with $?"
wait_for "$out" 'framework: main page navigates to "korvo://title/42" (later activation)'
korvo -SetPrefBool Foo 1 || fail "korvo -SetPrefBool Foo 1 ended with $?"
wait_for "$out" "info OnNewAppInstanceActivated activation args (Launch): 'korvo -SetPrefBool Foo 1'"
for line in 'korvo: activation received (Protocol): {"kind":4,"uri":"korvo://title/42"}' \
  "info OnNewAppInstanceActivated activation args (Protocol): 'korvo://title/42'" \
  'error Failed to force window to foreground for deeplink' \
  'framework: main page navigates to "korvo://title/42" (later activation)' \
  'korvo: activation received (Launch): {"kind":0,"arguments":"korvo -SetPrefBool Foo 1"}' \
  "info OnNewAppInstanceActivated activation args (Launch): 'korvo -SetPrefBool Foo 1'"; do
  shown "$readme" "$out" "$line"
done
# The running korvo logs the activation just before it stores the setting: a read right after the line
# can come first, so the read is repeated for a while (a safety bound) before it counts as a failure.
foo_is_true() { [[ $(korvo-settings read Foo 2>/dev/null) == true ]]; }
eventually foo_is_true
[[ $(korvo-settings read Foo) == true ]] || fail "korvo-settings read Foo does not print true"
holds "$readme" '`korvo-settings read Foo` prints `true`' || fail "README.md does not say what read Foo prints"

# A later korvo without arguments: its command line is its own name.
korvo || fail "a second korvo ended with $?"
wait_for "$out" "OnNewAppInstanceActivated activation args (Launch): 'korvo'"
shown "$readme" "$out" "OnNewAppInstanceActivated activation args (Launch): 'korvo'"

echo help >&7
wait_for "$out" 'tab <key> [argument]'
for word in 'play <id>' 'move <x> <y>' 'diagnostics [data] | diagnostics close' 'close: close the main window'; do
  printed "$out" "$word"
done
echo frob >&7
wait_for "$out" '"frob" is not a known word'
shown "$readme" "$out" '"frob" is not a known word ("close" closes window 1 "Korvo"; "help" lists every word)'
echo close >&7
wait_for "$out" 'application: exiting'
exits_with 0 "$terminal" "korvo closed with close"
exec 7>&-
for line in 'close requested ("close" typed on the terminal)' 'window 1 "Korvo": closed' 'application: exiting'; do
  shown "$readme" "$out" "$line"
done
# The window reported its place when it was shown, so closing it saved that place.
[[ $(korvo-settings read InitialWindowWidth) == 1280 ]] || fail "the window's width was not saved at close"
# Another package's settings: a family the machine does not have is refused until it is prepared.
korvo-settings --package ZelvinInc.Pellund_q8fw2lmk7rd3x read AgreedToEULA 2>/dev/null
[[ $? -eq 1 ]] || fail "korvo-settings accepted a package family the machine does not have"
korvo-settings --package ZelvinInc.Pellund_q8fw2lmk7rd3x write --create-package AgreedToEULA Boolean true ||
  fail "korvo-settings write --create-package ended with $?"
[[ $(korvo-settings --package ZelvinInc.Pellund_q8fw2lmk7rd3x read AgreedToEULA) == true ]] ||
  fail "the prepared package's value does not read back"
holds "$readme" 'korvo-settings --package ZelvinInc.Pellund_q8fw2lmk7rd3x write --create-package AgreedToEULA Boolean true' ||
  fail "README.md does not show how to prepare another package"

# Ctrl-C quits as well; the licence, once accepted, is not asked again.
out=$work/ctrlc.out
on_terminal "$out"
wait_for "$out" 'window 1 "Korvo": activated'
printf '\003' >&7
wait_for "$out" 'application: exiting'
exits_with 0 "$terminal" "korvo ended with Ctrl-C"
exec 7>&-
shown "$readme" "$out" 'close requested (Ctrl-C)'
holds "$out" 'License Agreement' && fail "the licence was asked again after it was accepted"

# An activation while the first run's licence question is open waits, unanswered, until the main window
# takes activations, and is then acted on.
export KORVO_DATA=$work/licence
out=$work/licence.out
on_terminal "$out"
wait_for "$out" "choose 1-2 or a button's name:"
korvo-activate --protocol korvo://title/9 &
sender=$!
children+=("$sender")
echo Accept >&7
wait_for "$out" 'framework: main page navigates to "korvo://title/9" (later activation)'
exits_with 0 "$sender" "korvo-activate sent during the licence question"
echo close >&7
wait_for "$out" 'application: exiting'
exits_with 0 "$terminal" "korvo after the licence question"
exec 7>&-

# --- Activations from a shell, without a terminal.
export KORVO_DATA=$work/activations
mkdir -p "$KORVO_DATA"
out=$work/activations.out
KORVO_DIALOG_ANSWER=primary korvo </dev/null 2>"$out" &
owner=$!
children+=("$owner")
wait_for "$out" 'window 1 "Korvo": activated'
(
  cd "$work" && printf x >film.mkv && printf y >'other film.mp4' &&
    korvo-activate --file open film.mkv 'other film.mp4'
) || fail "korvo-activate --file ended with $?"
korvo-activate --toast 'action=play&dict={"toastIdentifier":"t1","toastKind":7}' || fail "korvo-activate --toast ended with $?"
korvo-activate --toast 'action=play;dict={...}' || fail "korvo-activate --toast with {...} ended with $?"
korvo-activate --kind 1 || fail "korvo-activate --kind 1 ended with $?"
korvo -logging fileLogging:disable || fail "korvo -logging ended with $?"
korvo /url korvo://title/7 || fail "korvo /url ended with $?"
wait_for "$out" 'framework: main page navigates to "korvo://title/7" (later activation)'
for line in \
  "korvo-activate --toast 'action=play&dict={\"toastIdentifier\":\"t1\",\"toastKind\":7}'" \
  'korvo-activate --file open film.mkv '"'other film.mp4'" 'korvo-activate --kind 1' \
  'korvo -logging fileLogging:disable' 'korvo /url korvo://title/7'; do
  holds "$readme" "$line" || fail "README.md does not show the command: $line"
done
for line in 'framework: opening file:///' '/other%20film.mp4' \
  'framework: notification of kind 7: {"toastIdentifier":"t1","toastKind":7}' \
  'HandleToastActivationAsync: Invalid argument' \
  'OnNewAppInstanceActivated unhandled activation kind (1)' \
  'framework: logging manager SetFileLoggingEnabled(false)'; do
  shown "$readme" "$out" "$line"
done
[[ $(grep -c 'HandleToastActivationAsync: Invalid argument' "$out") -eq 1 ]] ||
  fail "the complete toast example is not the one that is accepted"
kill -TERM "$owner"
exits_with 0 "$owner" "korvo ended with SIGTERM"

# The framework trace names the main page's link navigation.
printf '{"framework": {"trace": true}, "ui": {"dialogAnswer": "primary"}}\n' >"$work/trace.json"
export KORVO_DATA=$work/trace
out=$work/trace.out
KORVO_MACHINE=$work/trace.json korvo </dev/null 2>"$out" &
owner=$!
children+=("$owner")
wait_for "$out" 'window 1 "Korvo": activated'
korvo-activate --protocol korvo://title/42
wait_for "$out" 'framework: main page navigates to "korvo://title/42"'
shown "$readme" "$out" 'framework: MainPage.NavigateToLinkAsync("korvo://title/42", false)'
kill -TERM "$owner"
exits_with 0 "$owner" "the traced korvo"

# The steps example runs to its end by itself: the diagnostics window that it opens is closed before
# the main window, and the program ends when its last shown window has closed.
steps='{"ui": {"dialogAnswer": "primary", "steps": ["play 42", "tab info", "diagnostics", "diagnostics close", "close"]}}'
holds "$readme" "$steps" || fail "README.md does not show the steps example"
printf '%s\n' "$steps" >"$work/steps.json"
export KORVO_DATA=$work/steps
out=$work/steps.out
KORVO_MACHINE=$work/steps.json korvo </dev/null 2>"$out" &
owner=$!
children+=("$owner")
wait_for "$out" 'application: exiting'
exits_with 0 "$owner" "korvo running the README's steps"
printed "$out" '> diagnostics close'

# --- Local settings and heddle.
export KORVO_DATA=$work/quick
korvo-settings list >"$work/list.out" || fail "korvo-settings list ended with $?"
holds "$work/list.out" $'AgreedToEULA\tBoolean\ttrue\n' || fail "korvo-settings list misses AgreedToEULA"
korvo-settings --container Restrictions write moviesLimit UInt32 400 || fail "korvo-settings write ended with $?"
[[ $(korvo-settings --package ZelvinInc.KorvoWin_h3r5tz0kq7vsc read AgreedToEULA) == true ]] ||
  fail "the default family name does not name the default machine's settings"
holds "$readme" 'korvo-settings --package ZelvinInc.KorvoWin_h3r5tz0kq7vsc read AgreedToEULA' ||
  fail "README.md does not give the default family name"
korvo-settings remove InitialWindowWidth || fail "korvo-settings remove ended with $?"
korvo-settings jump-list >/dev/null || fail "korvo-settings jump-list ended with $?"
heddle lock
code=$?
[[ $code -eq 0 ]] || fail "heddle lock ended with $code"
iconv -f UTF-16LE -t UTF-8 "${KORVO_DATA:-$HOME/.local/share/korvo}/ProgramData/Zelvin/Korvo.Restrictions" >"$work/heddle.out"
shown "$readme" "$work/heddle.out" '{"S-1-5-21-3105412736-1842087126-2750364911-1001":{"locked":true,'
shown "$readme" "$work/heddle.out" '"moviesLimit":400'

# Heddle fails at once while another process holds the file's lock; a plain open does not block it.
restrictions=$KORVO_DATA/ProgramData/Zelvin/Korvo.Restrictions
exec 8<"$restrictions"
flock 8
heddle unlock 2>/dev/null
code=$?
[[ $code -eq 1 ]] || fail "heddle with the file locked by another process ended with $code, not 1"
exec 8<&-
exec 3<"$restrictions"
heddle unlock
code=$?
[[ $code -eq 0 ]] || fail "heddle with the file merely open in another process ended with $code, not 0"
exec 3<&-
for text in '`flock FILE sleep 60` in another shell makes heddle fail' '(`exec 3<FILE`) does not block it'; do
  holds "$readme" "$text" || fail "README.md does not say: $text"
done

# --- The example machine profiles, each as machines/README.md runs it.
for profile in machines/*.json; do
  name=$(basename "$profile")
  [[ $name == default.json ]] && continue
  holds "$machines" "| \`$name\` |" || fail "machines/README.md does not list $name"
done

# A bad profile: one line and exit code 2, from korvo and heddle alike.
printf '{"clock": {"rate": 0}}\n' >"$work/p.json"
for program in korvo heddle; do
  (cd "$work" && KORVO_MACHINE=p.json KORVO_DATA=$work/bad "$program" lock </dev/null 2>"$work/bad.out")
  code=$?
  [[ $code -eq 2 ]] || fail "$program on a bad profile ended with $code, not 2"
  shown "$machines" "$work/bad.out" 'machine profile p.json: at /clock/rate: expected a whole number from 1 to 10000, found number 0'
done

# run_profile NAME CODE: runs korvo on the profile without a terminal; its output is in $out.
run_profile() {
  export KORVO_DATA=$work/profile-$1
  out=$work/$1.out
  KORVO_MACHINE=machines/$1.json korvo </dev/null 2>"$out"
  local code=$?
  [[ $code -eq $2 ]] || fail "machines/$1.json ended with $code, not $2"
}

run_profile no-webview2 0
for line in 'dialog "WebView2 Runtime required":' \
  '  Korvo needs the Microsoft Edge WebView2 Runtime, which is not installed on this PC. Select More info to download it, then start Korvo again.' \
  '  [1] More info (primary)  [2] Quit (close)' \
  '  no terminal is attached; answered by policy (machine profile, ui/dialogAnswers: close): [2] Quit' \
  'application: exiting'; do
  shown "$machines" "$out" "$line"
done
holds "$out" 'window 1' && fail "a machine without WebView2 showed the main window"

run_profile older-product-running 0
for line in 'dialog "Update Grellow to continue":' '  [1] Quit (primary)' \
  '  no terminal is attached; answered by policy (machine profile, ui/dialogAnswer: none): dismissed without a button'; do
  shown "$machines" "$out" "$line"
done
holds "$out" 'window 1' && fail "a machine with the older product running showed the main window"

run_profile elevated 1
shown "$machines" "$out" 'korvo: the process runs fully elevated (as administrator); the program does not run elevated'

run_profile unpackaged 1
shown "$machines" "$out" 'message box [error] "Korvo": This application requires a package identity.'

run_profile services-stop-never-ends 0
for line in 'framework: Player.StopPlaybackAsync()' 'framework: ServiceProvider.StopAsync()'; do
  shown "$machines" "$out" "$line"
done
holds "$out" 'ServiceProvider.Teardown' && fail "a services stop that never ends was followed by the teardown"

run_profile playback-and-diagnostics 0
for line in '> play 42' 'play: StartPlaybackWithParametersAsync(id=42) completed with false' \
  'playback client: PlaybackWindowVisibilityChanged 0 (open)' \
  'tab: GetDynamicPlayerTabContentAsync("info") completed with "{"title": "Film 42"}"' \
  'tab: GetDynamicPlayerTabContentAsync("cast") completed with "{"cast": ["Ada", "Bo"]}"' \
  'window 3 "Diagnostics": placed at 0,0 800x900' 'window 3 "Diagnostics": closed' \
  'diagnostics: Close returned' '> close' 'window 1 "Korvo": closed' 'application: exiting'; do
  shown "$machines" "$out" "$line"
done

# Declined quit questions keep the window; only a kill ends this one without a terminal.
export KORVO_DATA=$work/profile-downloads
out=$work/downloads.out
KORVO_MACHINE=machines/downloads-running.json korvo </dev/null 2>"$out" &
owner=$!
children+=("$owner")
wait_for "$out" 'stays open (the close was cancelled)'
kill -TERM "$owner"
wait_for "$out" 'close requested (SIGTERM)'
declined_twice() { [[ $(grep -c 'stays open (the close was cancelled)' "$out") -ge 2 ]]; }
eventually declined_twice
[[ $(grep -c 'stays open (the close was cancelled)' "$out") -eq 2 ]] || fail "SIGTERM was not asked and declined once more"
for line in 'Downloads are in progress' 'window 1 "Korvo": stays open (the close was cancelled)'; do
  shown "$machines" "$out" "$line"
done
holds "$out" "answered by policy (machine profile, ui/dialogAnswers: Don't quit): [2] Don't quit" ||
  fail "the downloads question was not declined by the profile"
kill -0 "$owner" 2>/dev/null || fail "korvo with downloads running ended although every close was declined"
{
  kill -KILL "$owner"
  wait "$owner"
} 2>/dev/null

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "README and machines/README.md: every checked line is shown and printed"
