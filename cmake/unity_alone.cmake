# Sources of the product's libraries that compile alone in the unity build
# (see the top CMakeLists.txt): a helper, constant or type of their own has
# the name of one in another source of the same library, which would clash
# (or, for a function, become an overload) in one unit. Paths under src/.
set(ZOLT_UNITY_ALONE_zolt_interp
  interp/files/cf_component.cpp interp/files/cf_space.cpp interp/files/file_prims.cpp
  interp/files/native_convert.cpp interp/files/native_fns.cpp interp/files/native_rw.cpp
  interp/files/pseudo_files.cpp interp/files/quad_f.cpp interp/kernel/assign.cpp interp/kernel/branch.cpp
  interp/kernel/control.cpp interp/kernel/display.cpp interp/kernel/fncall.cpp interp/kernel/linedisp.cpp
  interp/kernel/nested_display.cpp interp/kernel/numfmt.cpp interp/kernel/numscan.cpp
  interp/kernel/parser.cpp interp/kernel/primdisp.cpp interp/kernel/quad_es.cpp interp/kernel/quadin.cpp
  interp/kernel/scalar_axis.cpp interp/kernel/scalar_nested.cpp interp/kernel/sysvars.cpp
  interp/kernel/tokeniser.cpp interp/kernel/typedmove.cpp interp/scalar/decode.cpp interp/scalar/derived.cpp
  interp/scalar/domino.cpp interp/scalar/each.cpp interp/scalar/elem_circular.cpp
  interp/scalar/elem_power.cpp interp/scalar/elem_residue.cpp interp/scalar/kernels_dyadic_flt.cpp
  interp/scalar/kernels_dyadic_int.cpp interp/scalar/kernels_reduce.cpp interp/scalar/product.cpp
  interp/scalar/qnd68k.cpp interp/scalar/reduce.cpp interp/scalar/scan.cpp interp/structural/bracket.cpp
  interp/structural/catenate.cpp interp/structural/disclose.cpp interp/structural/enclose.cpp
  interp/structural/indexed_assign.cpp interp/structural/nested_result.cpp interp/structural/pick.cpp
  interp/structural/replicate.cpp interp/structural/selspec.cpp interp/structural/selspec_pick.cpp
  interp/structural/selspec_return.cpp interp/structural/shape.cpp interp/structural/squad.cpp
  interp/structural/take_drop.cpp interp/sysfn/blanks.cpp interp/sysfn/box.cpp interp/sysfn/boxed_display.cpp
  interp/sysfn/defn_directives.cpp interp/sysfn/defn_header.cpp interp/sysfn/defn_lineno.cpp
  interp/sysfn/editor_objects.cpp interp/sysfn/error_message.cpp interp/sysfn/external_fn.cpp
  interp/sysfn/fix_text.cpp interp/sysfn/fmt_field.cpp interp/sysfn/fmt_monadic.cpp
  interp/sysfn/fmt_picture.cpp interp/sysfn/listing.cpp interp/sysfn/names.cpp
  interp/sysfn/niladic_values.cpp interp/sysfn/overlay.cpp interp/sysfn/qfmt.cpp interp/sysfn/qfmt_phrase.cpp
  interp/sysfn/sftab.cpp interp/sysfn/shared_fns.cpp interp/sysfn/terminal_fns.cpp interp/sysfn/transfer.cpp
  interp/sysfn/verify_input.cpp interp/sysfn/wi_calls.cpp interp/workspace/byte_order.cpp
  interp/workspace/clear.cpp interp/workspace/copy_engine.cpp interp/workspace/env_names.cpp
  interp/workspace/name_commands.cpp interp/workspace/shared_vars.cpp interp/workspace/syscmd.cpp
  interp/workspace/terminal.cpp interp/workspace/transfer_files.cpp interp/workspace/transfer_value.cpp)
set(ZOLT_UNITY_ALONE_zolt_host
  host/arg_helpers.cpp host/aux_processors.cpp host/comp_files.cpp host/image_magick.cpp host/na_call.cpp
  host/na_plan.cpp host/native_files.cpp host/packaged_app.cpp host/preferences.cpp host/replacement_file.cpp
  host/shell.cpp host/sql_glue.cpp)
set(ZOLT_UNITY_ALONE_zolt_task
  task/apl_task.cpp task/apl_task_server.cpp task/remote_dispatch.cpp task/session_window.cpp
  task/task_output.cpp task/task_stops.cpp task/terminal_session.cpp)
set(ZOLT_UNITY_ALONE_zolt_platform
  platform/blit.cpp platform/color_icon.cpp platform/fake_web_view.cpp platform/menus.cpp platform/pane.cpp
  platform/picture.cpp platform/region.cpp platform/scrap.cpp platform/table.cpp platform/text_traits.cpp)
set(ZOLT_UNITY_ALONE_zolt_platform_gtk)
set(ZOLT_UNITY_ALONE_zolt_forms
  forms/component.cpp forms/connect_dialog.cpp forms/control_drag.cpp forms/file_dialogs.cpp
  forms/format_float.cpp forms/ini_file.cpp forms/list_box_keys.cpp forms/progress.cpp forms/scroll_bar.cpp
  forms/tree_view.cpp)
set(ZOLT_UNITY_ALONE_zolt_textengine
  textengine/apl_rich_edit.cpp textengine/style_scrap.cpp textengine/text_draw.cpp
  textengine/text_editing.cpp textengine/text_keys.cpp textengine/text_layout.cpp
  textengine/text_selection.cpp textengine/text_undo.cpp)
set(ZOLT_UNITY_ALONE_zolt_chart)
set(ZOLT_UNITY_ALONE_zolt_net
  net/http_client.cpp net/mail_digest.cpp net/mime_part.cpp)
set(ZOLT_UNITY_ALONE_zolt_ide
  ide/chart/chart_layout.cpp ide/chart/chart_menus.cpp ide/chart/chart_window.cpp
  ide/debugger/breakpoints_dialog.cpp ide/debugger/watch_window.cpp ide/editor/fix.cpp
  ide/editor/function_header.cpp ide/keyboard/keymap_editor.cpp ide/printing/hard_copy.cpp
  ide/printing/listing.cpp ide/session/menus.cpp ide/session/window.cpp ide/shell/find_replace.cpp
  ide/shell/menu_bar.cpp ide/shell/popup.cpp ide/workspace_tools/explorer.cpp
  ide/workspace_tools/properties_win.cpp ide/workspace_tools/variable_details.cpp)
set(ZOLT_UNITY_ALONE_zolt_wi
  wi/channels/dialog.cpp wi/channels/fkeys.cpp wi/channels/memory.cpp wi/channels/menu.cpp
  wi/channels/misc.cpp wi/channels/serial.cpp wi/channels/toolbox_calls.cpp wi/channels/values.cpp
  wi/channels/window.cpp wi/chart/qwi_chart.cpp wi/chart/qwi_chart_values.cpp wi/chart/qwi_series.cpp
  wi/controls/m_string_grid.cpp wi/core/qwi_clipboard.cpp wi/core/qwi_create.cpp wi/core/qwi_draw.cpp
  wi/core/qwi_properties.cpp wi/core/qwi_validity.cpp wi/core/qwi_values.cpp wi/internet/qwi_browser.cpp
  wi/internet/qwi_get_mail.cpp wi/internet/qwi_http_client.cpp wi/internet/qwi_image.cpp
  wi/internet/qwi_send_mail.cpp wi/internet/qwi_socket.cpp)
