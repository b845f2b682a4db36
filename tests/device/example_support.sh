# Shared by the example tests (sourced): the skip when a tool is missing,
# and the example built from the package installed into a scratch prefix.
#   needs_tools NAME...      exit 77 naming the first tool that is missing
#   install_package BUILD DIR  cmake --install of the command-line package
#   configure_example SOURCE DIR  the example copied to DIR/example, configured in DIR/build
needs_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$test_name: SKIP: $tool is missing (scripts/install-deps.sh installs gcc-arm-none-eabi," \
                 "libnewlib-arm-none-eabi, qemu-system-arm and ninja-build)"
            exit 77
        fi
    done
    if [ ! -e "$(arm-none-eabi-gcc -print-file-name=rdimon.specs)" ]; then
        echo "$test_name: SKIP: newlib's rdimon.specs is missing (Debian libnewlib-arm-none-eabi)"
        exit 77
    fi
}

install_package() {
    cmake --install "$1" --prefix "$2/prefix" --component cli >"$2/install.log"
}

configure_example() {
    cp -R "$1/examples/cortex-m3" "$2/example"
    cmake -S "$2/example" -B "$2/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$2/example/arm-none-eabi.cmake" \
        -DCMAKE_PREFIX_PATH="$2/prefix" "${@:3}" >"$2/configure.log"
}
