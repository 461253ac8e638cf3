#!/usr/bin/env bash
# Installs what Vestrel needs to build, run and test, from Debian's packages.
# Packages already installed are skipped; nothing is downloaded from anywhere else.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins oxygen-icon-theme shared-mime-info
    libcurl4-openssl-dev ca-certificates libpsl-dev publicsuffix
    libgtest-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev libcli11-dev
    libssl-dev zlib1g-dev libbrotli-dev openssl libsqlite3-dev
    tinyproxy nginx qtkeychain-qt6-dev
    python3
    pandoc man-db bash-completion zsh
    dpkg-dev file appstream
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get -o DPkg::Lock::Timeout=600 update
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi
