# Sourced by the layer checks (check-includes.sh, check-links.sh): the folders, bottom up, and
# what each may include and call besides itself. docs/architecture.md draws the same layers and
# CMakeLists.txt links the same libraries.
declare -A may_include=(
  [platform]=""
  [dos]="platform"
  [journal]="dos platform"
  [unzip]="dos platform"
  [disks]="unzip dos platform"
  [script]="dos platform"
  [ui]="script journal dos platform"
  [machine]="ui script dos platform"
  [engine]="ui script unzip disks journal dos platform"
  [sysfiles]="ui script dos platform"
  [viewer]="ui script dos platform"
  [plain]="viewer ui script dos platform"
  [app]="plain viewer sysfiles engine machine ui script disks unzip journal dos platform"
)
