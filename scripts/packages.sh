# Installs the Debian packages the build needs when they are missing.
# Sourced by run.sh and test.sh.

velmora_packages=(
  g++ cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
  qt6-base-dev qt6-translations-l10n
  libjpeg62-turbo-dev libgtest-dev libbenchmark-dev
  xdg-utils shared-mime-info adwaita-icon-theme fonts-liberation
  xvfb xauth xdotool x11-utils libx11-dev imagemagick twm xclip
)

ensure_packages() {
  local missing=()
  local p
  for p in "${velmora_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $sudo apt-get install -y -q "${missing[@]}"; then
    $sudo apt-get update -q
    $sudo apt-get install -y -q "${missing[@]}"
  fi
}
