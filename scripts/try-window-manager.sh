#!/usr/bin/env bash
# scripts/try-window-manager.sh [PROGRAM] — tries the windows of Quorvena under a real window
# manager, as on the operator's desktop: Xvfb with Debian's openbox, the program running in a
# temporary working folder with every card validated.
#
# Checks, each printed as "ok" or "FALHA" (the script ends with 1 when one fails):
#  - every window the program shows has its whole frame on the screen (title bar included);
#    the frame's corner is the client's position from xwininfo less the left and top of
#    _NET_FRAME_EXTENTS. The main window's frame is at 0,0 and the winners window's at 618,278
#    (or as near as the screen allows: SCREEN=1400x900 leaves it there);
#  - a minimised window that the system brings to the front comes back (mapped, without
#    _NET_WM_STATE_HIDDEN): the winners window on new winners and on re-ticking
#    "Apresenta cart. ganhadoras", the card check window on "Confere cartela", a report preview
#    asked for again;
#  - a message box is centred on the window the operator is looking at;
#  - a key held down is one press: Enter held on "Sortear pedra" (HOLDS times, 1 s each) draws
#    one ball each time, and Enter held in "Validar:" on a validated card asks "Exclusão de
#    cartela" once and leaves the question open, unanswered by the key's repeats (the keypad's
#    Enter as well); a quick Enter on "Reinicia o sorteio" asks its question, and a second quick
#    Enter answers it;
#  - Enter held on "Sortear pedra", let go in another program's window, then tapped back in the
#    program draws two balls (the tap is not lost);
#  - Enter pressed in another program's window and held while the focus comes back to the program
#    (xmessage closing on the press, or the focus moved back during the hold) draws no ball, and
#    the next tap draws one: under openbox, and again without a window manager;
#  - with "Imagem" ticked, Enter held on "Sortear pedra" under the last ball's picture draws one
#    ball each time, its picture up; Esc closes the picture;
#  - keys typed ahead of a question with a slow disk reach "Validar:" once it is answered, in order
#    and before keys typed after it, under openbox and without a window manager (TYPED times each,
#    3 by default; a C compiler builds the library that slows the disk);
#  - Alt+F4 while the program writes (under openbox), and clicks made while the cards wait for a
#    file another program is writing (with and without a window manager): the keys and clicks
#    after them reach what they were aimed at (TYPED times each).
#
# Needs: Xvfb, openbox, xdotool, xwininfo and xprop (x11-utils), import and convert (imagemagick,
# which tells the drawn balls by their red numbers); not needed by ./test:
#   apt-get install -y xvfb openbox xdotool x11-utils imagemagick
# SHOTS=FOLDER keeps screenshots of the screen along the way (import, from imagemagick).
# PROGRAM defaults to build/test/quorvena (built by ./test), else build/release/quorvena (./run).
# Clicks are made at the controls' places in the windows (the fonts of install-deps.sh).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

program="${1:-}"
if [ -z "$program" ]; then
  for p in "$here/build/test/quorvena" "$here/build/release/quorvena"; do
    [ -x "$p" ] && { program="$p"; break; }
  done
fi
[ -n "$program" ] && [ -x "$program" ] || { echo "Programa não encontrado: rode ./test ou ./run antes." >&2; exit 2; }
program="$(realpath "$program")"  # the program runs from a working folder of its own
for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
  command -v "$tool" >/dev/null || { echo "Falta $tool: apt-get install -y xvfb openbox xdotool x11-utils imagemagick" >&2; exit 2; }
done
holds="${HOLDS:-5}"

screen="${SCREEN:-1280x1024}"
screen_w="${screen%x*}"
screen_h="${screen#*x}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- the display and the window manager
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
start_openbox() {
  openbox --sm-disable >>"$work/openbox.log" 2>&1 &
  wm=$!
  pids+=($wm)
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  sleep 0.5
}
# Without a window manager from now on.
stop_openbox() {
  kill "$wm"
  wait "$wm" 2>/dev/null
  wm=""
  sleep 0.5
}
start_openbox

# ---- the working folder: every card validated, so that winners come within a few balls
mkdir -p "$work/folder" "$work/runtime"
chmod 700 "$work/runtime"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS>\n'
  for f in Numero Lote Lan Regional; do printf '<FIELD attrname="%s" fieldtype="i4"/>\n' "$f"; done
  printf '</FIELDS><PARAMS/></METADATA><ROWDATA>\n'
  seq 1 99999 | awk '{ printf "<ROW Numero=\"%d\" Lote=\"0\" Lan=\"0\" Regional=\"0\"/>\n", $1 }'
  printf '</ROWDATA>\n</DATAPACKET>\n'
} >"$work/folder/Validadas.cds"
# Ball pictures: plain red, so that a picture up reads as fifty red balls.
convert -size 8x8 xc:red "$work/red.jpg"
for b in $(seq -w 1 50); do cp "$work/red.jpg" "$work/folder/im$b.jpg"; done

(cd "$work/folder" && XDG_RUNTIME_DIR="$work/runtime" exec "$program") >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

# xdotool's --sync waits for the window manager without end: bounded here.
xdo() { timeout 5 xdotool "$@"; }

failures=0
ok() { echo "ok     $*"; }
fail() {
  echo "FALHA  $*"
  failures=$((failures + 1))
}

# The visible window titled exactly $1 (waits up to 5 s).
window() {
  local w
  for _ in $(seq 50); do
    w="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)"
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# The visible window titled exactly $1 other than window $2 (waits up to 5 s).
other_window() {
  local w
  for _ in $(seq 50); do
    w="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$2" | head -n1)"
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
title() { xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p'; }
# "x y w h" of the window's frame.
frame() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
                                               /^ *Width/{w=$2} /^ *Height/{h=$2} END{print x, y, w, h}')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}
minimised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN || xwininfo -id "$1" | grep -q IsUnMapped; }
shown() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && ! xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }

check_on_screen() {  # window
  local name fx fy fw fh
  name="$(title "$1")"
  read -r fx fy fw fh < <(frame "$1")
  if ((fx >= 0 && fy >= 0 && fx + fw <= screen_w && fy + fh <= screen_h)); then
    ok "\"$name\": moldura ${fw}x${fh} em $fx,$fy, inteira na tela"
  else
    fail "\"$name\": moldura ${fw}x${fh} em $fx,$fy sai da tela ${screen_w}x${screen_h}"
  fi
}
check_frame_at() {  # window x y
  local name fx fy fw fh
  name="$(title "$1")"
  read -r fx fy fw fh < <(frame "$1")
  if [ "$fx,$fy" = "$2,$3" ]; then ok "\"$name\": canto da moldura em $fx,$fy"; else fail "\"$name\": canto da moldura em $fx,$fy, não em $2,$3"; fi
}
# Every window the program shows now.
check_all_on_screen() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    [ -n "$(title "$w")" ] && check_on_screen "$w"
  done
}
minimise() {  # window
  xdo windowminimize --sync "$1" 2>/dev/null
  sleep 0.5
  minimised "$1" || fail "\"$(title "$1")\" não ficou minimizada pelo gerenciador"
}
check_back() {  # window what
  for _ in $(seq 30); do shown "$1" && break; sleep 0.1; done
  if shown "$1"; then ok "\"$(title "$1")\" minimizada volta: $2"; else fail "\"$(title "$1")\" minimizada continua minimizada: $2"; fi
}
shot() {  # name
  [ -n "${SHOTS:-}" ] && command -v import >/dev/null && mkdir -p "$SHOTS" && import -window root "$SHOTS/$1.png"
  return 0
}
click() {  # window x y (in the window's client area)
  xdo windowactivate --sync "$1" >/dev/null 2>&1
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
# How many of the 50 ball panels of the draw show a red (drawn) number.
drawn_balls() {
  import -window "$main" "$work/balls.png" 2>/dev/null
  convert "$work/balls.png" -crop 660x330+14+$((menu_h + 14)) +repage -fill black +opaque 'rgb(255,0,0)' \
    -scale '10x5!' txt:- | grep -v '^#' | grep -vc '#000000'
}
# Holds key $1 down for 1 s (xdotool keydown, keyup), as an operator leaning on it would.
hold() {
  xdotool keydown "$1"
  sleep 1
  xdotool keyup "$1"
  sleep 0.3
}
# The different visible windows titled $1 seen while Enter (or key $2) is held for 1 s.
boxes_while_holding_enter() {
  local seen="" w key="${2:-Return}"
  xdotool keydown "$key"
  for _ in $(seq 20); do
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      case " $seen " in *" $w "*) ;; *) seen="$seen $w" ;; esac
    done
    sleep 0.05
  done
  xdotool keyup "$key"
  sleep 0.3
  echo $seen | wc -w
}
# The centre of message box $1 against the centre of window $2's frame.
check_centred() {
  local bx by bw bh mx my mw mh dx dy
  read -r bx by bw bh < <(frame "$1")
  read -r mx my mw mh < <(frame "$2")
  dx=$(((bx + bw / 2) - (mx + mw / 2)))
  dy=$(((by + bh / 2) - (my + mh / 2)))
  if ((dx * dx + dy * dy <= 25 * 25)); then
    ok "caixa \"$(title "$1")\" centrada sobre \"$(title "$2")\""
  else
    fail "caixa \"$(title "$1")\" fora do centro de \"$(title "$2")\" (desvio $dx,$dy)"
  fi
}

# ---- main window
main="$(window 'Quorvena - Vers.*1\.02')" || { fail "a janela principal não apareceu"; cat "$work/program.log"; exit 1; }
sleep 0.5
check_frame_at "$main" 0 0
shot 1-main
check_on_screen "$main"
menu_h=$(($(xwininfo -id "$main" | awk '/^ *Height/{print $2}') - 625))  # client area 968 x 625 under the menu bar

# Places in the main window's client area (the draw panel lies at 4,4, its follow-up panel at 4,344).
menu_sorteio=(170 8)
sortear=($((4 + 4 + 666 + 136)) $((menu_h + 4 + 344 + 72 + 29)))
reinicia=($((4 + 4 + 486 + 85)) $((menu_h + 4 + 344 + 138 + 15)))
confere=($((4 + 4 + 486 + 85)) $((menu_h + 4 + 344 + 206 + 15)))
apresenta=($((4 + 678 + 60)) $((menu_h + 4 + 6 + 10)))
encerra=($((4 + 4 + 486 + 85)) $((menu_h + 4 + 344 + 172 + 15)))
menu_validacao=(72 8)
imprime=(402 325)    # "Imprime" of the card check window
relatorio=(561 337)  # "Relatório do sorteio" of the winners window

# ---- the draw: balls until the winners window comes
click "$main" "${menu_sorteio[@]}"
venc=""
for ball in $(seq 1 30); do
  click "$main" "${sortear[@]}"
  venc="$(xdotool search --onlyvisible --name '^Cartelas ganhadoras$' 2>/dev/null | head -n1)"
  [ -n "$venc" ] && break
done
if [ -z "$venc" ]; then
  fail "a janela \"Cartelas ganhadoras\" não apareceu em 30 pedras"
else
  ok "\"Cartelas ganhadoras\" apareceu na pedra $ball"
  sleep 0.5
  # At 618,278, or as near as the screen allows for its frame to fit.
  read -r _ _ vw vh < <(frame "$venc")
  check_frame_at "$venc" $((618 < screen_w - vw ? 618 : screen_w - vw)) $((278 < screen_h - vh ? 278 : screen_h - vh))
  check_on_screen "$venc"
  shot 2-winners

  minimise "$venc"
  for _ in $(seq 1 40); do
    click "$main" "${sortear[@]}"
    shown "$venc" && break
  done
  check_back "$venc" "novas ganhadoras"

  minimise "$venc"
  click "$main" "${apresenta[@]}"  # unticks
  click "$main" "${apresenta[@]}"  # ticks again
  check_back "$venc" "\"Apresenta cart. ganhadoras\" marcada de novo"

  # The draw report's preview (maximised), asked for again while minimised.
  click "$venc" "${relatorio[@]}"
  if rel="$(window 'Resultado do sorteio')"; then
    sleep 0.5
    shot 2-draw-report
    check_on_screen "$rel"
    minimise "$rel"
    click "$venc" "${relatorio[@]}"
    check_back "$rel" "\"Relatório do sorteio\" de novo"
    xdo windowactivate --sync "$rel" key --clearmodifiers alt+F4
    sleep 0.5
  else
    fail "a prévia do relatório do sorteio não apareceu"
  fi
fi

# ---- the card check window and its sheet's preview
click "$main" "${confere[@]}"
if conf="$(window 'Confere cartela')"; then
  check_on_screen "$conf"
  minimise "$conf"
  click "$main" "${confere[@]}"
  check_back "$conf" "\"Confere cartela\" de novo"

  xdo windowactivate --sync "$conf" type --delay 50 "7"
  xdotool key --window "$conf" Return
  click "$conf" "${imprime[@]}"
  if prev="$(other_window 'Confere cartela' "$conf")"; then
    sleep 0.5
    shot 2-card-sheet
    check_on_screen "$prev"
    minimise "$prev"
    click "$conf" "${imprime[@]}"
    check_back "$prev" "\"Imprime\" de novo"
    check_all_on_screen
    xdo windowactivate --sync "$prev" key --clearmodifiers alt+F4
    sleep 0.5
  else
    fail "a prévia da folha de conferência não apareceu"
  fi

  # A question asked from the main window while the card check window is minimised.
  minimise "$conf"
  click "$main" "${reinicia[@]}"
  if box="$(window 'Reiniciar o sorteio')"; then
    check_on_screen "$box"
    check_centred "$box" "$main"
    shot 3-restart-question
    xdo windowactivate --sync "$box" key Escape  # No
    sleep 0.5
  else
    fail "a pergunta \"Reiniciar o sorteio\" não apareceu"
  fi
else
  fail "a janela \"Confere cartela\" não apareceu"
fi

# ---- a held Enter: one ball per hold on "Sortear pedra", winners window aside
[ -n "$venc" ] && minimise "$venc"
click "$main" "${apresenta[@]}"  # unticked: new winners leave the focus on the draw panel
click "$main" "${sortear[@]}"    # it has the focus now
before=$(drawn_balls)
per_hold=""
for _ in $(seq "$holds"); do
  xdo windowactivate --sync "$main" >/dev/null 2>&1
  hold Return
  now=$(drawn_balls)
  per_hold="$per_hold $((now - before))"
  before=$now
done
if [ -z "$(echo $per_hold | tr -d ' 1')" ]; then
  ok "Enter segurado em \"Sortear pedra\" $holds vezes: uma pedra por vez"
else
  fail "Enter segurado em \"Sortear pedra\" $holds vezes: pedras por vez:$per_hold"
fi

# ---- Enter held on "Sortear pedra", let go in another program's window, tapped back here
xmessage -title "outro programa" -geometry +1000+800 "outro programa" >/dev/null 2>&1 &
other_pid=$!
pids+=($other_pid)
if other="$(window 'outro programa')"; then
  xdo windowactivate --sync "$main" >/dev/null 2>&1
  before=$(drawn_balls)
  xdotool keydown Return
  sleep 1
  xdo windowactivate --sync "$other" >/dev/null 2>&1
  xdotool keyup Return
  sleep 0.3
  xdo windowactivate --sync "$main" >/dev/null 2>&1
  sleep 0.3
  xdotool key Return
  sleep 0.5
  n=$(($(drawn_balls) - before))
  if [ "$n" = 2 ]; then
    ok "Enter segurado, solto em outra janela, e tocado de novo: duas pedras"
  else
    fail "Enter segurado, solto em outra janela, e tocado de novo: $n pedra(s), não 2"
  fi
else
  fail "a janela de outro programa (xmessage) não apareceu"
fi
kill "$other_pid" 2>/dev/null

# ---- Enter pressed in another program's window and held while the focus comes back: xmessage
# closing on the press (its default button), or the focus moved back during the hold. The
# program must not take the key's repeats for a press: no ball; the next tap draws one. Under
# openbox, then without a window manager (openbox stopped for it, and started again after).
# Gives the focus to window $1: through the window manager, or straight without one.
give_focus() {
  if [ -n "$wm" ]; then
    xdo windowactivate --sync "$1" >/dev/null 2>&1
  else
    xdo windowraise "$1" >/dev/null 2>&1  # nothing else raises a window then
    xdo windowfocus "$1" >/dev/null 2>&1
  fi
  sleep 0.3
}
foreign_enter() {  # closes (xmessage closes on the press) or comes-back (the focus moved back), where
  local pid other n tap what="$1, $2"
  if [ "$1" = closes ]; then xmessage -title "outro programa $1" -default okay -geometry +1000+800 "outro programa" >/dev/null 2>&1 &
  else xmessage -title "outro programa $1" -geometry +1000+800 "outro programa" >/dev/null 2>&1 &
  fi
  pid=$!
  pids+=($pid)
  if ! other="$(window "outro programa $1")"; then
    fail "a janela de outro programa (xmessage) não apareceu ($what)"
    return
  fi
  give_focus "$main"
  xdotool mousemove --window "$main" "${sortear[@]}"  # without a window manager the keys follow the pointer once xmessage is gone
  sleep 0.3
  before=$(drawn_balls)
  give_focus "$other"
  xdotool keydown Return
  sleep 0.7
  [ "$1" = comes-back ] && give_focus "$main"
  sleep 0.8
  xdotool keyup Return
  sleep 0.5
  n=$(($(drawn_balls) - before))
  if [ "$1" = closes ] && shown "$other"; then fail "xmessage não fechou com Enter ($what)"; fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  give_focus "$main"
  xdotool key Return
  sleep 0.5
  tap=$(($(drawn_balls) - before - n))
  if [ "$n" = 0 ] && [ "$tap" = 1 ]; then
    ok "Enter apertado em outro programa e segurado ($what): nenhuma pedra; o toque seguinte sorteia uma"
  else
    fail "Enter apertado em outro programa e segurado ($what): $n pedra(s) (0 esperada); o toque seguinte: $tap (1 esperada)"
  fi
}
for _ in $(seq "$holds"); do
  foreign_enter closes "com openbox"
  foreign_enter comes-back "com openbox"
done
stop_openbox
for _ in $(seq "$holds"); do
  foreign_enter closes "sem gerenciador de janelas"
  foreign_enter comes-back "sem gerenciador de janelas"
done
start_openbox

# ---- "Imagem" ticked: a held Enter on "Sortear pedra" under the picture draws one ball
imagem=($((4 + 4 + 566 + 45)) $((menu_h + 4 + 344 + 242 + 11)))
click "$main" "${imagem[@]}"
click "$main" "${sortear[@]}"  # a ball, its picture up over the button, which keeps the focus
xdo windowactivate --sync "$main" key Escape
sleep 0.3
before=$(drawn_balls)
per_hold=""
pictures=""
for _ in $(seq "$holds"); do
  xdo windowactivate --sync "$main" >/dev/null 2>&1
  hold Return
  pictures="$pictures $(drawn_balls)"  # 50: the red picture covers the balls
  xdotool key Escape
  sleep 0.3
  now=$(drawn_balls)
  per_hold="$per_hold $((now - before))"
  before=$now
done
if [ -z "$(echo $per_hold | tr -d ' 1')" ] && [ -z "$(echo $pictures | tr -d ' 50')" ]; then
  ok "Enter segurado em \"Sortear pedra\" com \"Imagem\" $holds vezes: uma pedra por vez, com a imagem; Esc a fecha"
else
  fail "Enter segurado em \"Sortear pedra\" com \"Imagem\": pedras por vez:$per_hold; imagem (50 = à vista):$pictures"
fi
click "$main" "${imagem[@]}"  # unticked

# ---- a quick Enter that asks a question (its release may come while the question takes the
# focus) leaves the next Enter to answer it
click "$main" "${reinicia[@]}"  # the focus goes to "Reinicia o sorteio"
if box="$(window 'Reiniciar o sorteio')"; then
  xdo windowactivate --sync "$box" key Escape  # No
  sleep 0.5
fi
xdo windowactivate --sync "$main" key Return
if box="$(window 'Reiniciar o sorteio')"; then
  sleep 0.3
  xdotool key Return  # No, the default
  sleep 0.5
  if shown "$box"; then
    fail "uma segunda tecla Enter não respondeu \"Reiniciar o sorteio\""
    xdo windowactivate --sync "$box" key Escape
    sleep 0.5
  else
    ok "Enter rápido em \"Reinicia o sorteio\" pergunta, e o Enter seguinte responde"
  fi
else
  fail "Enter em \"Reinicia o sorteio\" não perguntou \"Reiniciar o sorteio\""
fi

# ---- a held Enter in "Validar:" on a validated card: the question stays for a new press
click "$main" "${encerra[@]}"
click "$main" "${menu_validacao[@]}"
for key in Return KP_Enter; do
  what="Enter segurado em \"Validar:\""
  [ "$key" = KP_Enter ] && what="Enter do teclado numérico segurado em \"Validar:\""
  xdo windowactivate --sync "$main" type --delay 50 "5"
  n=$(boxes_while_holding_enter 'Exclusão de cartela' "$key")
  if box="$(xdotool search --onlyvisible --name '^Exclusão de cartela$' 2>/dev/null | head -n1)" && [ -n "$box" ] && [ "$n" = 1 ]; then
    ok "$what: \"Exclusão de cartela\" perguntou uma vez e espera resposta"
    xdo windowactivate --sync "$box" key Escape  # No
    sleep 0.5
  else
    fail "$what: $n pergunta(s) \"Exclusão de cartela\", respondida pela tecla segurada"
  fi
done

# ---- leaving: "Encerra o sorteio" is not needed, the close box works in every state
xdo windowactivate --sync "$main" key --clearmodifiers alt+F4
if box="$(window 'Sair do sistema')"; then
  check_on_screen "$box"
  check_centred "$box" "$main"
  xdo windowactivate --sync "$box" key Return  # Yes, the default
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then fail "o programa não terminou depois do Sim"; else ok "o programa terminou depois do Sim"; fi
else
  fail "a pergunta \"Sair do sistema\" não apareceu"
fi

# ---- keys typed ahead of a question, with a slow disk: each sync of a file takes 1 s (a library
# preloaded into the program), so that the keys wait behind the writing of each entry. "Validadas.cds"
# holds card 11; in "Validar:" "22⏎11⏎33⏎44⏎" is typed in 0.3 s, and "Exclusão de cartela" asks about
# 11: answered with Esc (No), 11 22 33 44 are validated. "22⏎11⏎33⏎", answered with Enter (Yes, 11
# removed), then "4" 0.15 s later and Enter 5 s later: 4 22 33 (the keys typed before the question
# come before those typed after it, none lost, none joined). Each a fresh program in a folder of its
# own, TYPED times, under openbox and without a window manager.
printf '%s\n' '#include <unistd.h>' 'int fsync(int fd) { (void)fd; sleep(1); return 0; }' \
  'int fdatasync(int fd) { (void)fd; sleep(1); return 0; }' >"$work/slowsync.c"
cc -shared -fPIC -o "$work/slowsync.so" "$work/slowsync.c" || fail "a biblioteca do disco lento não compilou"
validated_numbers() { grep -o 'Numero="[0-9]*"' "$1/Validadas.cds" 2>/dev/null | tr -dc '0-9\n' | sort -n | tr '\n' ' ' | sed 's/ $//'; }
typed_ahead() {  # esc|enter, where
  local run="$work/typed-$1-$RANDOM" p w want got
  mkdir -p "$run/folder" "$run/runtime" "$run/tmp"
  chmod 700 "$run/runtime"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<DATAPACKET Version="2.0"><METADATA><FIELDS>' \
    '<FIELD attrname="Numero" fieldtype="i4"/><FIELD attrname="Lote" fieldtype="i4"/>' \
    '<FIELD attrname="Lan" fieldtype="i4"/><FIELD attrname="Regional" fieldtype="i4"/>' \
    '</FIELDS><PARAMS/></METADATA><ROWDATA>' '<ROW Numero="11" Lote="0" Lan="0" Regional="0"/>' \
    '</ROWDATA>' '</DATAPACKET>' >"$run/folder/Validadas.cds"
  (cd "$run/folder" && XDG_RUNTIME_DIR="$run/runtime" TMPDIR="$run/tmp" LD_PRELOAD="$work/slowsync.so" exec "$program") \
    >"$run/program.log" 2>&1 &
  p=$!
  pids+=($p)
  if ! w="$(window 'Quorvena - Vers.*1\.02')"; then
    fail "a janela principal não apareceu (teclas digitadas antes da pergunta, $2)"
    kill "$p" 2>/dev/null
    return
  fi
  sleep 1.5
  give_focus "$w"
  xdotool mousemove --window "$w" "${menu_validacao[@]}" click 1
  sleep 1
  xdotool mousemove --window "$w" 500 300  # without a window manager the keys follow the pointer
  sleep 0.3
  if [ "$1" = esc ]; then
    want="11 22 33 44"
    xdotool key --delay 25 2 2 Return 1 1 Return 3 3 Return 4 4 Return
  else
    want="4 22 33"
    xdotool key --delay 35 2 2 Return 1 1 Return 3 3 Return
  fi
  if window 'Exclusão de cartela' >/dev/null; then
    sleep 0.5
    if [ "$1" = esc ]; then
      xdotool key Escape
    else
      xdotool key Return
      sleep 0.15
      xdotool key 4
      sleep 5
      xdotool key Return
    fi
    for _ in $(seq 30); do
      [ "$(validated_numbers "$run/folder")" = "$want" ] && break
      sleep 0.5
    done
  else
    fail "\"Exclusão de cartela\" não perguntou (teclas digitadas antes da pergunta, $2)"
  fi
  got="$(validated_numbers "$run/folder")"
  if [ "$got" = "$want" ]; then
    ok "teclas digitadas antes da pergunta, respondida com $1 ($2): validadas $got"
  else
    fail "teclas digitadas antes da pergunta, respondida com $1 ($2): validadas $got, não $want"
  fi
  kill "$p" 2>/dev/null
  wait "$p" 2>/dev/null
}
# ---- what the operator does while the program is busy, each in a fresh program (as above):
# alt-f4: with a slow disk, "22⏎", Alt+F4 and "33⏎" typed 30 ms apart; "Sair do sistema" answered
#   with Esc (No), "44⏎" 1.5 s later: 11 22 33 44 validated, the field still taking keys (the Alt
#   of Alt+F4, handed on after the question, gave the keyboard to the menu bar). Under openbox,
#   whose Alt+F4 asks the window to close.
# click: another program rewrites "Validadas.cds" (cards 1-100) for 3 s, half of it every 100 ms,
#   then whole; "230⏎" is typed (the cards wait for their file), and 1 s later "Zera as cartelas
#   validadas" is clicked, then the field, and "231⏎" typed: after the wait "Zera" asks once,
#   answered No, and 230 and 231 are validated (the click on the field was lost behind the
#   question and the Enter pressed "Zera" again).
busy_program() {  # folder
  (cd "$1/folder" && XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp" LD_PRELOAD="${2:-}" exec "$program") \
    >"$1/program.log" 2>&1 &
  busy_pid=$!
  pids+=($busy_pid)
}
busy_input() {  # alt-f4|click, where
  local run="$work/busy-$1-$RANDOM" w want got cards zera field writer asked=0 b
  mkdir -p "$run/folder" "$run/runtime" "$run/tmp"
  chmod 700 "$run/runtime"
  if [ "$1" = alt-f4 ]; then cards="11"; else cards="$(seq 1 100)"; fi
  {
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<DATAPACKET Version="2.0"><METADATA><FIELDS>' \
      '<FIELD attrname="Numero" fieldtype="i4"/><FIELD attrname="Lote" fieldtype="i4"/>' \
      '<FIELD attrname="Lan" fieldtype="i4"/><FIELD attrname="Regional" fieldtype="i4"/>' \
      '</FIELDS><PARAMS/></METADATA><ROWDATA>'
    for n in $cards; do printf '<ROW Numero="%d" Lote="0" Lan="0" Regional="0"/>\n' "$n"; done
    printf '%s\n' '</ROWDATA>' '</DATAPACKET>'
  } >"$run/whole.cds"
  cp "$run/whole.cds" "$run/folder/Validadas.cds"
  if [ "$1" = alt-f4 ]; then busy_program "$run" "$work/slowsync.so"; else busy_program "$run"; fi
  if ! w="$(window 'Quorvena - Vers.*1\.02')"; then
    fail "a janela principal não apareceu ($1, $2)"
    return
  fi
  sleep 1.5
  give_focus "$w"
  xdotool mousemove --window "$w" "${menu_validacao[@]}" click 1
  sleep 1
  xdotool mousemove --window "$w" 500 300
  sleep 0.3
  if [ "$1" = alt-f4 ]; then
    want="11 22 33 44"
    # Alt held a moment around F4, as a hand types it: the close request comes between its press
    # and its release.
    xdotool key --delay 30 2 2 Return
    xdotool keydown alt
    sleep 0.03
    xdotool key F4
    sleep 0.03
    xdotool keyup alt
    xdotool key --delay 30 3 3 Return
    if b="$(window 'Sair do sistema')"; then
      sleep 0.5
      xdotool key Escape
      asked=1
    fi
    sleep 1.5
    xdotool key --delay 30 4 4 Return
  else
    want="$(seq 1 100 | tr '\n' ' ')230 231"
    zera=($((131 + 16 + 100)) $((menu_h + 48 + 330 + 16)))
    field=($((131 + 80 + 125)) $((menu_h + 48 + 134 + 13)))
    half=$(($(stat -c %s "$run/whole.cds") / 2))
    (
      end=$((SECONDS + 3))
      while ((SECONDS < end)); do
        head -c "$half" "$run/whole.cds" >"$run/folder/Validadas.cds"
        sleep 0.1
      done
      cat "$run/whole.cds" >"$run/folder/Validadas.cds"
    ) &
    writer=$!
    sleep 0.3
    xdotool key --delay 25 2 3 0 Return
    sleep 1
    xdotool mousemove --window "$w" "${zera[@]}" click 1
    sleep 0.1
    xdotool mousemove --window "$w" "${field[@]}" click 1
    sleep 0.1
    xdotool key --delay 25 2 3 1 Return
    wait "$writer"
    # Every question "Inicia validação" that comes is answered No (each box counted once).
    local seen=""
    for _ in $(seq 10); do
      sleep 0.5
      b="$(xdotool search --onlyvisible --name '^Inicia validação$' 2>/dev/null | head -n1)"
      [ -n "$b" ] || continue
      case " $seen " in *" $b "*) continue ;; esac
      seen="$seen $b"
      asked=$((asked + 1))
      sleep 0.3
      xdotool key Escape  # the box has the focus, with or without a window manager
    done
  fi
  for _ in $(seq 20); do
    [ "$(validated_numbers "$run/folder")" = "$want" ] && break
    sleep 0.5
  done
  got="$(validated_numbers "$run/folder")"
  if [ "$got" = "$want" ] && [ "$asked" = 1 ]; then
    ok "entrada com o programa ocupado ($1, $2): validadas as cartelas esperadas, uma pergunta"
  else
    fail "entrada com o programa ocupado ($1, $2): validadas ${got#1 2 3 4 5 6 7 8 9 10 * 90 }, não ${want#1 2 3 4 5 6 7 8 9 10 * 90 }; perguntas: $asked (1 esperada)"
  fi
  kill "$busy_pid" 2>/dev/null
  wait "$busy_pid" 2>/dev/null
}

for _ in $(seq "${TYPED:-3}"); do
  typed_ahead esc "com openbox"
  typed_ahead enter "com openbox"
  busy_input alt-f4 "com openbox"
  busy_input click "com openbox"
done
stop_openbox
for _ in $(seq "${TYPED:-3}"); do
  typed_ahead esc "sem gerenciador de janelas"
  typed_ahead enter "sem gerenciador de janelas"
  busy_input click "sem gerenciador de janelas"
done

if [ -s "$work/program.log" ] && grep -qv -e XDG_RUNTIME_DIR -e 'does not support' "$work/program.log"; then
  echo "--- saída do programa:"
  grep -v -e XDG_RUNTIME_DIR "$work/program.log"
fi
if ((failures)); then
  echo "$failures verificação(ões) falharam"
  exit 1
fi
echo "todas as verificações passaram"
