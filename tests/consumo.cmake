# Consumption review: its statements on every engine; the review, transfer
# and partial bill through the dialogs, offscreen.
vuvavir_teste(tst_consumo_store LIBS vuvavir_testes_bancos)
vuvavir_teste(tst_consumo_destino LIBS vuvavir_dialogs)
vuvavir_teste(tst_consumo LIBS vuvavir_app vuvavir_testes_janelas)
# The review as the main window opens it: built and run once a source of the
# main window opens the review (TfrmMesa_consumo::executar).
file(GLOB _janela_principal CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/app/*.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_janela_principal})
set(_revisao_na_janela OFF)
foreach(_fonte IN LISTS _janela_principal)
  file(STRINGS ${_fonte} _chamadas REGEX "TfrmMesa_consumo::executar")
  if(_chamadas)
    set(_revisao_na_janela ON)
  endif()
endforeach()
if(_revisao_na_janela)
  vuvavir_teste(tst_consumo_janela LIBS vuvavir_app vuvavir_testes_janelas)
endif()
