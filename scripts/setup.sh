#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need,
# plus the npm packages the build pulls in. Safe to run again: apt and npm
# skip what is already there.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 5 and the libraries the platform links against
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools qttranslations5-l10n
  libqt5sql5-psql qtscript5-dev libqt5xmlpatterns5-dev
  libquazip1-qt5-dev libpq-dev zlib1g-dev
  libqt5scripttools5 libssl-dev
  libxerces-c-dev  # XML Schema validation in zvmetadata
  libhunspell-dev  # the spell checker
  libkrb5-dev  # GSS-API for the Negotiate step of HTTP requests
  krb5-kdc krb5-admin-server krb5-user  # a loopback Kerberos realm for the Negotiate test
  # database server and client programs for the tests and the export subsystem
  postgresql-15 postgresql-client-15 postgresql-contrib
  # script and test tools
  python3 unzip xvfb xauth
  valgrind  # callgrind counts instructions in the benches (bench_modulediagram includes <valgrind/callgrind.h>)
  python3-openpyxl python3-dbf  # independent XLSX and DBF readers for the file-format tests
  perl  # scripts/create-demo-db.sh fills the database script's placeholders
  # spreadsheet output: LibreOffice opens the written workbooks in the tests
  libreoffice-calc-nogui
  xclip  # another program owning the clipboard in the clipboard-rows test
  faketime  # the wall clock set during a test's own run (tst_netengine: waits on the monotonic clock)
  libxml2-utils  # xmllint checks the exchange XML written by zvinfostruct
  # the meta-query parser fuzzer (bench/fuzz.sh): clang with the libFuzzer runtime
  clang libclang-rt-dev
  # ---- exchange package ----
  zip  # an independent writer of zip archives beside unzip for the exchange packages
  # ---- end of exchange package ----
  # ---- zvgui: themes, spell checking, window tests ----
  libqt5svg5  # SVG theme images and icons (image format and icon engine plug-ins)
  hunspell-ru  # the platform's spelling dictionary, copied into storage/halcyon/dicts below
  fonts-open-sans  # the themes' font
  openbox xdotool x11-utils x11-xserver-utils  # a window manager on Xvfb, input, window properties and the keymap for the window tests
  python3-pil  # scripts/generate-theme-images.py draws the theme images
  # ---- end of zvgui ----
  # ---- zvdashboard: the Gantt engine ----
  poppler-utils  # pdfinfo and pdftoppm open the printed Gantt chart in the tests
  # ---- end of zvdashboard ----
  # ---- zvmetagui navigation and web view: the web engine and its channel ----
  qtwebengine5-dev libqt5webchannel5-dev
  # ---- end of zvmetagui navigation and web view ----
  # update service and mail: an SMTP server for the mail tests, certificates
  python3-aiosmtpd openssl
  # ---- zvguicontrol: credential store, login-window tests ----
  qtkeychain-qt5-dev  # the project list's passwords in the Secret Service
  gnome-keyring libsecret-tools dbus  # a private keyring for the credential-store test, secret-tool to check it
  imagemagick  # "import" takes screenshots of the Xvfb screen
  # the road tests find what they press through the accessibility bus
  at-spi2-core python3-pyatspi dbus-x11
  stress-ng  # keeps every core busy beside the suite when its steadiness is checked
  # ---- end of zvguicontrol ----
  # ---- task daemon and CGI hosts: curl is the CGI handler's peer (behind
  # python3 -m http.server --cgi) ----
  curl
  # ---- report executor: office templates and converted files in the tests,
  # and the metric-compatible fonts of the report pages (Arial, Times New
  # Roman, Calibri) ----
  libreoffice-writer-nogui python3-docx
  fonts-liberation fonts-liberation2 fonts-crosextra-carlito
  # ---- end of the report executor ----
  # ---- shellreveal: the desktop's opener of files by type ----
  xdg-utils shared-mime-info libfile-mimeinfo-perl  # xdg-open, the MIME database, xdg-mime's type lookup
  # ---- end of shellreveal ----
  # ---- widget frames: the QML scene widget and the scenes it imports ----
  qtdeclarative5-dev libqt5quickwidgets5
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts qml-module-qtquick-controls2
  # ---- end of widget frames ----
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# numeral.js comes from the npm registry at build time; a machine that already
# has Node.js from elsewhere keeps it (Debian's npm conflicts with it).
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# ---- zvgui: the spelling dictionary and the fonts of the platform storage ----
# The Russian Hunspell dictionary is not kept in the repository; it is copied
# from the system package into the platform storage's "dicts", where the spell
# checker loads it ("ru_RU.aff" and "ru_RU.dic").
DICTS_DIR="$(cd "$(dirname "$0")/.." && pwd)/storage/halcyon/dicts"
mkdir -p "$DICTS_DIR"
for f in ru_RU.aff ru_RU.dic; do
  if [ -f "/usr/share/hunspell/$f" ] && ! cmp -s "/usr/share/hunspell/$f" "$DICTS_DIR/$f"; then
    cp "/usr/share/hunspell/$f" "$DICTS_DIR/$f"
  fi
done
# The themes' font, loaded by the GUI helper from the platform storage's "fonts".
FONTS_DIR="$(cd "$(dirname "$0")/.." && pwd)/storage/halcyon/fonts"
mkdir -p "$FONTS_DIR"
for f in OpenSans-Light.ttf OpenSans-Regular.ttf OpenSans-Bold.ttf; do
  if [ -f "/usr/share/fonts/truetype/open-sans/$f" ] && ! cmp -s "/usr/share/fonts/truetype/open-sans/$f" "$FONTS_DIR/$f"; then
    cp "/usr/share/fonts/truetype/open-sans/$f" "$FONTS_DIR/$f"
  fi
done
# ---- end of zvgui ----
