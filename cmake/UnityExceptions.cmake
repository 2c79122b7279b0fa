# Sources that compile alone in the unity build: each shares a file-local
# name (an anonymous-namespace helper, a constant, a callback table) with a
# neighbour of its library, and would clash with it in one compilation.
# Read once every module is known; paths are relative to the source root.
set(_talvor_compile_alone
  chart/contents/composite/time_chart_maker.cpp
  chart/contents/kline_content/k_formula_dialogs.cpp
  chart/drawtools/channels.cpp
  chart/drawtools/gann.cpp
  chart/drawtools/ratio_lines.cpp
  chart/drawtools/time_cycles.cpp
  evaldesk/fnc_port_dlg.cpp
  feedgate/managers/index_queries.cpp
  feedgate/managers/min_data_mgr.cpp
  feedgate/store/static_update.cpp
  feedgate/store/user_blocks.cpp
  feedport/exports_charts.cpp
  feedport/exports_plain.cpp
  feedport/exports_quotes.cpp
  imclient/purple/connection_ops.cpp
  imclient/purple/conversation_ops.cpp
  imclient/purple/event_loop.cpp
  imclient/purple/notify_ops.cpp
  imclient/purple/request_ops.cpp
  imclient/purple/room_list.cpp
  login/ui/login_dialog.cpp
  login/ui/update_dialog.cpp
  outside/qvutility/ui/irregular_dialog.cpp
  quantcore/data/formula_settings.cpp
  quantcore/language/runtime/fn_lunar.cpp
  quantcore/language/runtime/fn_market.cpp
  quantcore/language/runtime/fn_math.cpp
  quantcore/language/runtime/fn_pattern.cpp
  quantcore/language/runtime/fn_stats.cpp
  quantcore/language/runtime/fn_text.cpp
  quantcore/language/runtime/fn_window.cpp
  quantcore/store/backtest/success_rate_test.cpp
  quotation/quotation_data.cpp
  spotcommodity/conditions/condition_rules.cpp
  spotcommodity/pages/holding_lines.cpp
  spotcommodity/pages/query_rows.cpp
  spotcommodity/ui/condition_dialog.cpp
  spotcommodity/ui/condition_pages.cpp
  spotcommodity/ui/holding_page.cpp
  spotcommodity/ui/order_log_dialog.cpp
  spotcommodity/ui/spot_login_dialog.cpp
  spotcommodity/ui/trade_block.cpp
  spotcommodity/ui/web_dialog.cpp
  testkit/httpd/multipart.cpp
)
# A library may list sources of a neighbouring folder, and a source's
# properties belong to the folder that made the target: mark the sources in
# every folder of the build.
function(_talvor_all_dirs dir out)
  set(found ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _talvor_all_dirs(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
_talvor_all_dirs(${CMAKE_SOURCE_DIR} _talvor_dirs)
list(TRANSFORM _talvor_compile_alone PREPEND ${CMAKE_SOURCE_DIR}/)
set_source_files_properties(${_talvor_compile_alone} DIRECTORY ${_talvor_dirs}
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The in-process data service's lock is its own object file, so that only
# programs using that service take it from the archive: a program that also
# loads Feedport, which exports a lock of the same name, would otherwise
# construct and destroy one object twice.
set_source_files_properties(${CMAKE_SOURCE_DIR}/feedgate/common/critical_section.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/feedgate/common PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# Generated picture tables each define the same record type.
set_source_files_properties(${CMAKE_BINARY_DIR}/outside/qvimlive/qvimlive_resources.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/outside/qvimlive PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
