# Many stations on one store (8 stations, 500 items): on the MariaDB of
# scripts/test, its Firebird and its three-node Galera cluster (stations
# spread over the nodes), each with r000001 keyed on codigo and without any
# key; the stations themselves live in bench/estacoes_carga.
vuvavir_teste(tst_estacoes LIBS vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga)
foreach(_variante firebird galera sem_chave firebird_sem_chave galera_sem_chave)
  set(_alvo tst_estacoes_${_variante})
  add_executable(${_alvo} tst_estacoes.cpp)
  if(_variante MATCHES "^firebird")
    target_compile_definitions(${_alvo} PRIVATE VUVAVIR_CARGA_FIREBIRD)
  elseif(_variante MATCHES "^galera")
    target_compile_definitions(${_alvo} PRIVATE VUVAVIR_CARGA_GALERA)
  endif()
  if(_variante MATCHES "sem_chave$")
    target_compile_definitions(${_alvo} PRIVATE VUVAVIR_CARGA_SEM_CHAVE)
  endif()
  target_link_libraries(${_alvo} PRIVATE vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga Qt6::Test)
  target_include_directories(${_alvo} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${_alvo} COMMAND ${_alvo})
  set_tests_properties(${_alvo} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endforeach()

# Several stations' print workers on one pdf: folder.
vuvavir_teste(tst_pasta_pdf_estacoes LIBS vuvavir_reports)

# Stations recording, cancelling and moving items on six shared tables, on
# every engine and topology, with and without a key on r000001 (the mixed
# run, bounded).
vuvavir_teste(tst_estacoes_misto LIBS vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga)
