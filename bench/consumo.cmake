# Consumption review on MariaDB: opening, transfer, partial bill.
add_executable(bench_consumo ${CMAKE_CURRENT_LIST_DIR}/bench_consumo.cpp)
target_link_libraries(bench_consumo PRIVATE vuvavir_loja_bench)
