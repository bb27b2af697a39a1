# Many stations on one store (8 stations, 500 items) against the MariaDB of
# scripts/test, and the same against its Firebird; the stations themselves
# live in bench/estacoes_carga.
vuvavir_teste(tst_estacoes LIBS vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga)
add_executable(tst_estacoes_firebird tst_estacoes.cpp)
target_compile_definitions(tst_estacoes_firebird PRIVATE VUVAVIR_CARGA_FIREBIRD)
target_link_libraries(tst_estacoes_firebird PRIVATE vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga Qt6::Test)
target_include_directories(tst_estacoes_firebird PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME tst_estacoes_firebird COMMAND tst_estacoes_firebird)
set_tests_properties(tst_estacoes_firebird PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

# Several stations' print workers on one pdf: folder.
vuvavir_teste(tst_pasta_pdf_estacoes LIBS vuvavir_reports)

# Stations recording, cancelling and moving items on six shared tables of a
# MariaDB store without a unique key on r000001 (the mixed run, bounded).
vuvavir_teste(tst_estacoes_misto LIBS vuvavir_app vuvavir_testes_bancos vuvavir_estacoes_carga)
