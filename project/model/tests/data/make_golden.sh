#!/bin/sh
# Regenerates the designed form's stream and Free Pascal's text of it.
#   make_golden.sh <build folder>
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
VELMORA_DESIGNED_FORM_OUT="$here/designed_form.bin" QT_QPA_PLATFORM=offscreen \
  "$build/bin/project_model_tests" --gtest_filter='DesignItems.AFormDesignedFromEmpty*'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fpc -Mobjfpc -FE"$work" "$here/objtext.pas" >/dev/null
"$work/objtext" "$here/designed_form.bin" "$here/designed_form.fpc.txt"
