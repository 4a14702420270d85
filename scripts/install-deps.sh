#!/usr/bin/env bash
# Installs, on Debian, every package the build, the program and the tests need.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libxcb1-dev
  qt6-translations-l10n
  libxcb-xtest0-dev libx11-dev
  libpulse-dev pulseaudio pulseaudio-utils
  pipewire pipewire-pulse wireplumber dbus-daemon
  libxxhash-dev
  libgl-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth poppler-utils openbox
  cups-daemon cups-client
  clang libclang-rt-14-dev
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  # PipeWire is here for the sound tests, which start it themselves: a desktop keeps the sound
  # server it had (PipeWire's pulse server and session manager would otherwise take PulseAudio's
  # place at the next login).
  for p in "${missing[@]}"; do
    case "$p" in
      pipewire-pulse) $SUDO systemctl --global disable pipewire-pulse.socket pipewire-pulse.service >/dev/null 2>&1 || true ;;
      wireplumber) $SUDO systemctl --global disable wireplumber.service >/dev/null 2>&1 || true ;;
    esac
  done
fi

# The Brazilian locale, for dates and times as the operator reads them.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO sed -i 's/^# *pt_BR.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen 2>/dev/null || true
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null 2>&1 || true
fi
